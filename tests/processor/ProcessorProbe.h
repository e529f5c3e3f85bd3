#pragma once

#include "processor/rules/BoostCurves.h"
#include "processor/PluginProcessor.h"

/** The processor tests' one view of the processor's inside, for what its
    public face does not show: the rebuild cycle's flags and engine sets,
    the frame buffers and ramps, the tempo record and the HRTF set. The
    processor names it its friend; nothing outside the tests uses it. */
class ProcessorProbe
{
public:
    explicit ProcessorProbe (VstpluginAudioProcessor& p) : processor (p) {}

    std::atomic<bool>& rebuildRequested() { return processor.rebuildRequested; }
    std::atomic<bool>& processingSuspended() { return processor.processingSuspended; }
    int frameSize() const { return processor.engineFrameSize.load(); }
    float outputTrim() const { return processor.outputTrim.load(); }
    double sampleRate() const { return processor.sampleRate.load(); }
    int lastBlockSize() const { return processor.lastBlockSize; }

    juce::AudioBuffer<float>& outputFifo() { return processor.outputFifo; }
    juce::AudioBuffer<float>& engineInput() { return processor.engineInput; }
    juce::AudioBuffer<float>& roomOutput() { return processor.roomOutput; }
    juce::AudioBuffer<float>& lowFrequencyBuffer() { return processor.lowFrequencyBuffer; }
    const LowFrequencyFilter& lowFrequencyFilter() const { return processor.lowFrequencyFilter; }
    int& fifoPosition() { return processor.fifoPosition; }
    bool& sliceAtReadOut() { return processor.sliceAtReadOut; }
    LinearGainRamp& fadeGain() { return processor.fadeGain; }

    Transport& transport() { return processor.transport; }
    /** The HRTF set the active engine set renders with (shared and
        read-only: a test that changes it must put it back). */
    HRTFData& activeHrtfSet() { return const_cast<HRTFData&> (*processor.active.hrtfSet); }

    const EngineSet& active() const { return processor.active; }

    /** What the rules have the next block hear: the source position
        (unscaled), its scale and the ten band gains. */
    qev::rules::Heard heard() const
    {
        qev::rules::Heard h;
        processor.ruleKeeper.readHeard (h);
        return h;
    }

    /** The ten band gains the next block renders with. */
    qev::boost::Curve heardBands() const { return heard().bands; }

    /** The source position the next block renders with, unscaled. */
    qev::coords::Point heardPosition() const { return heard().position; }

    /** A process call's inputs kept as the latest of their parameter for
        want of room in the rules' queue. */
    std::uint64_t inputsCoalesced() const { return processor.ruleKeeper.inputsCoalesced(); }

    /** What the rules have every parameter hold, by index, in its own units. */
    qev::rules::Model ruleModel() const { return processor.ruleKeeper.model(); }

    /** The one writer's round, as the poller runs it (message thread). */
    void writeDerivedValues() { processor.writeDerivedValues(); }
    bool hasRetiredObjects() const { return processor.retiredWaiting.load(); }

    /** Polls of the message-thread poller finished so far. Any thread. */
    std::uint64_t polls() const { return processor.poller.polls.load(); }
    void releaseRetiredObjects() { processor.releaseRetiredObjects(); }

private:
    VstpluginAudioProcessor& processor;
};
