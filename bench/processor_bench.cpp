// The plug-in's cost as a host sees it, through the processor's public face:
//
//   1. Host callbacks: each callback's thread CPU time as a share of the
//      callback period (block / rate), mean, 99th percentile and maximum, at
//      48, 96 and 192 kHz with host blocks of 32, 64, 256 and 1024 samples,
//      in both qualities. A share above 100 % is a dropout in a DAW.
//   2. Instances: 1, 4 and 8 instances played one after another in every
//      callback, as a DAW plays several tracks on one audio thread: the
//      callbacks' shares, how long each new instance takes until it can
//      sound (preparation and first rebuild) and how much heap it adds.
//   3. Room rebuilds: the rebuild that a room change asks for, on the
//      message thread, at each rate; and the callback that clears the
//      history after a reset (or a transport start), with the
//      longest callback of the two frames after it, at host blocks of 32
//      and 64 samples.
//   4. Saved states: a restore of the plug-in's own state and of the
//      costliest states its reader accepts (the most elements, the longest
//      text, the most references in one long value), and of deep ones it
//      refuses; milliseconds per call.
//
// The engine runs the kernels chosen for this CPU; --baseline-kernels forces
// its baseline set (the engine's arithmetic before its AVX2/FMA kernels).
//
//   processor_bench [seconds of audio per measurement, default 10] [--baseline-kernels]
//   processor_bench state     (the saved states alone)
#include "processor/PluginProcessor.h"
#include "tests/shared/StateTexts.h"
#include "zqengine_internal.h"  // kernel sets

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

double wallSeconds() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

/** Bytes the C heap has handed out (small blocks and mapped ones). */
double heapBytes() {
  const auto info = mallinfo2();
  return (double)info.uordblks + (double)info.hblkhd;
}

void setValue(VstpluginAudioProcessor& p, const char* id, float value, bool gesture = false) {
  auto* parameter = p.valueTreeState.getParameter(id);
  if (gesture) parameter->beginChangeGesture();
  parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
  if (gesture) parameter->endChangeGesture();
}

/** Noise blocks for one host block size, cycled through. */
class NoiseBlocks {
 public:
  explicit NoiseBlocks(int block) : buffer(2, block) {
    juce::Random random(3);
    for (auto& b : blocks) {
      b.setSize(2, block);
      for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i) b.setSample(ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
    }
  }

  /** The next block of input, in the buffer the host processes. */
  juce::AudioBuffer<float>& next() {
    const auto& source = blocks[(size_t)(count++ % (long)blocks.size())];
    for (int ch = 0; ch < 2; ++ch) buffer.copyFrom(ch, 0, source, ch, 0, source.getNumSamples());
    return buffer;
  }

 private:
  std::array<juce::AudioBuffer<float>, 16> blocks;
  juce::AudioBuffer<float> buffer;
  long count = 0;
};

/** A processor prepared as a host prepares it, whose first rebuild has
        run, in the given quality. Returns the seconds until it could sound. */
double makeReady(std::unique_ptr<VstpluginAudioProcessor>& out, double rate, int block, bool standardQuality) {
  const double start = wallSeconds();
  out = std::make_unique<VstpluginAudioProcessor>();
  setValue(*out, "standardQuality", standardQuality ? 1.0f : 0.0f);
  out->prepareToPlay(rate, block);
  juce::AudioBuffer<float> silence(2, block);
  silence.clear();
  juce::MidiBuffer midi;
  // A processor that rebuilds asynchronously posts the first rebuild
  // from its first block; it is run here as the message thread would.
  out->processBlock(silence, midi);
  out->handleAsyncUpdate();
  out->processBlock(silence, midi);
  return wallSeconds() - start;
}

struct Shares {
  double mean = 0.0, p99 = 0.0, max = 0.0;  // of the callback period
};

/** Plays `seconds` of noise through the instances after one second of
        warm-up, all of them in every callback; the callbacks' thread CPU
        time as shares of the period. */
Shares playCallbacks(std::vector<std::unique_ptr<VstpluginAudioProcessor>>& instances, double rate, int block,
                     double seconds) {
  NoiseBlocks input(block);
  juce::MidiBuffer midi;
  const double period = (double)block / rate;
  for (int b = 0; b < (int)(rate / block); ++b)
    for (auto& p : instances) p->processBlock(input.next(), midi);

  const int callbacks = std::max(100, (int)(seconds * rate / block));
  std::vector<double> times((size_t)callbacks);
  for (auto& t : times) {
    auto& buffer = input.next();
    const double start = threadCpuSeconds();
    for (auto& p : instances) p->processBlock(buffer, midi);
    t = threadCpuSeconds() - start;
  }

  Shares s;
  for (double t : times) s.mean += t;
  s.mean /= (double)times.size() * period;
  std::sort(times.begin(), times.end());
  s.p99 = times[(size_t)(0.99 * (double)(times.size() - 1))] / period;
  s.max = times.back() / period;
  return s;
}

/** The callback that takes up a reset (a transport start clears the same
        history), and the longest of the callbacks
        in the two frames after it (the first frames rendered from the fresh
        history): thread CPU time as a share of the period, the median and
        the largest of 20, each after a second of noise. */
struct ResetShares {
  Shares reset, after;
};

ResetShares resetCallbacks(VstpluginAudioProcessor& processor, double rate, int block, int frameSize) {
  NoiseBlocks input(block);
  juce::MidiBuffer midi;
  const double period = (double)block / rate;
  const int following = std::max(1, 2 * frameSize / block);
  std::vector<double> times(20), after(20);
  for (size_t k = 0; k < times.size(); ++k) {
    for (int b = 0; b < (int)(rate / block); ++b) processor.processBlock(input.next(), midi);
    auto& buffer = input.next();
    processor.reset();
    const double start = threadCpuSeconds();
    processor.processBlock(buffer, midi);
    times[k] = threadCpuSeconds() - start;
    for (int b = 0; b < following; ++b) {
      auto& next = input.next();
      const double from = threadCpuSeconds();
      processor.processBlock(next, midi);
      after[k] = std::max(after[k], threadCpuSeconds() - from);
    }
  }
  ResetShares s;
  for (auto [times_, shares] : {std::pair{&times, &s.reset}, std::pair{&after, &s.after}}) {
    std::sort(times_->begin(), times_->end());
    shares->mean = (*times_)[times_->size() / 2] / period;
    shares->p99 = shares->mean;
    shares->max = times_->back() / period;
  }
  return s;
}

/** The rebuild a room change asks for: a gesture on the room width, the
        fade-out played, then the posted rebuild run as the message thread
        runs it. Seconds. */
double roomChangeRebuild(VstpluginAudioProcessor& processor, double rate, int block) {
  NoiseBlocks input(block);
  juce::MidiBuffer midi;
  setValue(processor, "width", 9.0f, true);
  for (int b = 0; b < (int)(0.05 * rate / block) + 2; ++b) processor.processBlock(input.next(), midi);
  const double start = wallSeconds();
  processor.handleAsyncUpdate();
  const double seconds = wallSeconds() - start;
  processor.processBlock(input.next(), midi);
  return seconds;
}

/** The framework's binary XML wrapper around a text. */
juce::MemoryBlock binaryXml(const std::string& text) {
  juce::MemoryBlock block;
  juce::MemoryOutputStream out(block, false);
  out.writeInt(0x21324356);
  out.writeInt((int)text.size());
  out.write(text.data(), text.size());
  out.writeByte(0);
  return block;
}

/** Restores the block into a fresh instance `runs` times; the fastest and
        the median call in milliseconds. */
std::pair<double, double> restoreMilliseconds(const juce::MemoryBlock& block, int runs) {
  VstpluginAudioProcessor processor;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = wallSeconds();
    processor.setStateInformation(block.getData(), (int)block.getSize());
    times.push_back(1000.0 * (wallSeconds() - start));
  }
  std::sort(times.begin(), times.end());
  return {times.front(), times[times.size() / 2]};
}

void savedStates() {
  const std::string root = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <zqMH3DParams2>";
  const std::string end = "</zqMH3DParams2>";
  std::vector<std::pair<std::string, juce::MemoryBlock>> states;
  {
    VstpluginAudioProcessor processor;
    juce::MemoryBlock own;
    processor.getStateInformation(own);
    states.push_back({"the plug-in's own state", own});
  }
  {
    // 1,023 PARAMs, each naming a parameter, most of them repeated.
    std::string text = root;
    VstpluginAudioProcessor processor;
    const auto parameters = processor.getParameters();
    for (int i = 0; i < 1023; ++i) {
      const auto* p = dynamic_cast<juce::RangedAudioParameter*>(parameters[i % parameters.size()]);
      text += "<PARAM id=\"" + p->paramID.toStdString() + "\" value=\"1\"/>";
    }
    states.push_back({"1,024 elements", binaryXml(text + end)});
  }
  {
    const std::string text = root + "<PARAM id=\"width\" value=\"20\"/>";
    states.push_back(
        {"256 KB of text", binaryXml(text + std::string(256 * 1024 - text.size() - end.size(), 'x') + end)});
  }
  {
    // One attribute value of nearly 256 KB holding 64 references: JUCE copies
    // the value again for each.
    std::string value(256 * 1024 - 200 - 64 * 5, 'x');
    for (int i = 0; i < 64; ++i) value += "&amp;";
    states.push_back(
        {"64 references in a 256 KB value", binaryXml(root + "<PARAM id=\"width\" note=\"" + value + "\"/>" + end)});
  }
  for (const int depth : {10000, 50000})
    for (const bool closed : {true, false})
      states.push_back({std::to_string(depth) + " levels, " + (closed ? "closed" : "unclosed") + " (refused)",
                        binaryXml(qev::test::nestedState(depth, closed))});

  std::printf("\nSaved states: setStateInformation, milliseconds per call\n%-36s %10s %10s %10s\n", "state", "bytes",
              "fastest", "median");
  for (const auto& [name, block] : states) {
    const auto [fastest, median] = restoreMilliseconds(block, 21);
    std::printf("%-36s %10zu %10.3f %10.3f\n", name.c_str(), block.getSize(), fastest, median);
    std::fflush(stdout);
  }
}

void printShares(const Shares& s) {
  std::printf("%9.1f%% %9.1f%% %9.1f%%", 100.0 * s.mean, 100.0 * s.p99, 100.0 * s.max);
}
}  // namespace

int main(int argc, char** argv) {
  const bool statesOnly = argc > 1 && std::string(argv[1]) == "state";
  double seconds = 10.0;
  for (int i = statesOnly ? 2 : 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--baseline-kernels") == 0) {
      if (!_use_kernel_set(ZQ_KERNELS_BASELINE)) return 2;
    } else {
      seconds = std::max(1.0, std::atof(argv[i]));
    }
  }
  juce::ScopedJuceInitialiser_GUI juce;
  if (statesOnly) {
    savedStates();
    return 0;
  }

  std::printf(
      "QEV Sonarith, %.0f s of noise per line; shares are each host callback's thread CPU time over its period\n"
      "engine kernels: %s\n\n",
      seconds, _kernel_set() == ZQ_KERNELS_BASELINE ? "baseline" : "AVX2/FMA");

  std::printf("One instance\n%-8s %-6s %-9s %10s %10s %10s\n", "rate", "block", "quality", "mean", "p99", "max");
  for (double rate : {48000.0, 96000.0, 192000.0})
    for (int block : {32, 64, 256, 1024})
      for (bool standard : {true, false}) {
        std::vector<std::unique_ptr<VstpluginAudioProcessor>> one(1);
        makeReady(one[0], rate, block, standard);
        std::printf("%-8.0f %-6d %-9s", rate, block, standard ? "standard" : "high");
        printShares(playCallbacks(one, rate, block, seconds));
        std::printf("\n");
        std::fflush(stdout);
      }

  std::printf("\nSeveral instances in every callback, standard quality\n%-8s %-6s %-10s %10s %10s %10s %14s %14s\n",
              "rate", "block", "instances", "mean", "p99", "max", "last ready s", "last adds MB");
  for (const auto& [rate, block] : {std::pair{48000.0, 256}, std::pair{96000.0, 64}, std::pair{192000.0, 64}})
    for (int count : {1, 4, 8}) {
      std::vector<std::unique_ptr<VstpluginAudioProcessor>> instances((size_t)count);
      double lastReady = 0.0, lastHeap = 0.0;
      for (auto& p : instances) {
        const double heapBefore = heapBytes();
        lastReady = makeReady(p, rate, block, true);
        lastHeap = heapBytes() - heapBefore;
      }
      std::printf("%-8.0f %-6d %-10d", rate, block, count);
      printShares(playCallbacks(instances, rate, block, seconds / 2.0));
      std::printf(" %14.3f %14.1f\n", lastReady, lastHeap / 1048576.0);
      std::fflush(stdout);
    }

  std::printf("\nRoom rebuild after a room change (message thread), standard quality\n%-8s %12s %12s\n", "rate",
              "first s", "second s");
  for (double rate : {48000.0, 96000.0, 192000.0}) {
    std::unique_ptr<VstpluginAudioProcessor> processor;
    makeReady(processor, rate, 256, true);
    const double first = roomChangeRebuild(*processor, rate, 256);
    const double second = roomChangeRebuild(*processor, rate, 256);
    std::printf("%-8.0f %12.3f %12.3f\n", rate, first, second);
    std::fflush(stdout);
  }

  std::printf(
      "\nThe callback that clears the history after a reset or a transport start, and the longest\n"
      "callback of the two frames after it\n%-8s %-6s %-9s %10s %10s %12s %12s\n",
      "rate", "block", "quality", "median", "max", "after med", "after max");
  for (double rate : {48000.0, 96000.0, 192000.0})
    for (int block : {32, 64})
      for (bool standard : {true, false}) {
        std::unique_ptr<VstpluginAudioProcessor> processor;
        makeReady(processor, rate, block, standard);
        const ResetShares s = resetCallbacks(*processor, rate, block, 256 * ((int)rate / 44100));
        std::printf("%-8.0f %-6d %-9s %9.1f%% %9.1f%% %11.1f%% %11.1f%%\n", rate, block, standard ? "standard" : "high",
                    100.0 * s.reset.mean, 100.0 * s.reset.max, 100.0 * s.after.mean, 100.0 * s.after.max);
        std::fflush(stdout);
      }

  savedStates();
  return 0;
}
