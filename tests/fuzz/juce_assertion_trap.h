// The fuzz targets on JUCE's code turn every JUCE assertion into a finding:
// JUCE is built with its assertions logged (JUCE_LOG_ASSERTIONS), and the
// logger installed here traps on one. Included by the libFuzzer entries
// only; the replay tests of the ordinary build fail on assertions through
// their own logger.
#ifndef SONARITH_JUCE_ASSERTION_TRAP_H
#define SONARITH_JUCE_ASSERTION_TRAP_H

#include <juce_core/juce_core.h>

#include <cstdio>

class JuceAssertionTrap : public juce::Logger {
 public:
  void logMessage(const juce::String& message) override {
    std::fprintf(stderr, "%s\n", message.toRawUTF8());
    if (message.startsWith("JUCE Assertion failure")) __builtin_trap();
  }

  // Never destroyed: JUCE's own statics may log while the process exits.
  static void install() {
    static auto* trap = new JuceAssertionTrap();
    juce::Logger::setCurrentLogger(trap);
  }
};

#endif  // SONARITH_JUCE_ASSERTION_TRAP_H
