// Fuzz harness of the framework's binary value-tree format: the bounded
// check (shared/ValueTreeCheck.h) first, then JUCE's own reader on what the
// check accepts, as the patched VST3 layer reads its private data.
//
// Input: the bytes, nothing else (a tree, possibly followed by more bytes).
#ifndef SONARITH_VALUE_TREE_FUZZ_H
#define SONARITH_VALUE_TREE_FUZZ_H

#include <cstddef>
#include <cstdint>

// Runs one input; traps (a fuzz finding) when a promise is broken: the check
// reports an offset outside the data; or, for accepted data, JUCE's reader
// gives an invalid tree or stops anywhere but where the check ended, or the
// check refuses what JUCE writes for the tree it read. JUCE's reader never
// sees refused data; any fault inside it on accepted data (an absurd
// allocation, undefined behaviour) is a finding of the sanitizers.
void value_tree_fuzz_one(const uint8_t* data, size_t size);

#endif  // SONARITH_VALUE_TREE_FUZZ_H
