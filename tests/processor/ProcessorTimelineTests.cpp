// The history the processor carries from earlier audio, cleared when the
// host asks (reset) or when its transport starts, and kept through a jump of
// the play head while it rolls; the frame grid laid on the host's timeline:
// when each happens, and that none allocates.
#include "ProcessorAudioSupport.h"
#include "ProcessorProbe.h"

#include "processor/TimelineAnchor.h"
#include "tests/editor/ThreadAllocationCounter.h"

#include <gtest/gtest.h>

using namespace processor_test;

TEST (TimelineAnchor, StartsAfreshOnlyWhereTheTransportStarts)
{
    struct Step
    {
        const char* what;
        bool known;
        std::int64_t samples;
        bool playing;
        bool afresh;
        int phase; // in frames of 256
    };
    const Step steps[] = {
        { "no position", false, 0, false, false, 0 },
        { "stopped", true, 1000, false, false, 0 },
        { "stopped, standing", true, 1000, false, false, 0 },
        { "start", true, 1000, true, true, 1000 % 256 },
        { "runs on", true, 1100, true, false, 1100 % 256 },
        { "standing while playing", true, 1100, true, false, 1100 % 256 },
        { "locate forwards", true, 5001, true, false, 5001 % 256 },
        { "locate back", true, 2100, true, false, 2100 % 256 },
        { "loop back", true, 0, true, false, 0 },
        { "before the timeline's origin", true, -300, true, false, 256 - 300 % 256 },
        { "position lost while playing", false, 0, true, false, 0 },
        { "position found again", true, -100, true, false, 156 },
        { "stopped", true, 0, false, false, 0 },
        { "started where it stood", true, 0, true, true, 0 },
        { "stopped", true, 700, false, false, 0 },
        { "started without a position", false, 0, true, true, 0 },
    };
    TimelineAnchor anchor;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what + std::string (" at ") + std::to_string (s.samples));
        EXPECT_EQ (anchor.startsAfresh ({ s.known, s.samples, s.playing }), s.afresh);
        EXPECT_EQ (anchor.phaseIn (256), s.phase);
    }

    anchor.forget();
    EXPECT_TRUE (anchor.startsAfresh ({ true, 100, true })) << "after forgetting, playing on is a start";
    EXPECT_FALSE (anchor.startsAfresh ({ true, 200, true }));
}

namespace
{
    /** A host's transport: a position in samples that runs on by every
        block while it plays, and that the test moves. */
    class TestPlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setTimeInSamples (samples);
            info.setIsPlaying (playing);
            info.setBpm (120.0);
            info.setPpqPosition ((double) samples / 24000.0);
            return info;
        }

        std::int64_t samples = 0;
        bool playing = true;
    };

    /** Processes one block of noise and moves the play head on by it. */
    void playBlock (VstpluginAudioProcessor& processor, TestPlayHead& head, juce::AudioBuffer<float>& block)
    {
        static const auto input = noise (block.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, 0, block.getNumSamples());
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        if (head.playing)
            head.samples += block.getNumSamples();
    }
}

TEST (ProcessorTimeline, TheFrameGridFollowsTheTimelineFromWhereTheTransportStarts)
{
    // Blocks of 100 against frames of 256: where the transport starts, the
    // block's first sample takes its place in the frame grid of the timeline.
    auto processor = makeReadyProcessor ({ 48000.0, 100 });
    ProcessorProbe probe (*processor);
    TestPlayHead head;
    processor->setPlayHead (&head);
    juce::AudioBuffer<float> block (2, 100);

    head.playing = false;
    head.samples = 777;
    for (int i = 0; i < 3; ++i)
        playBlock (*processor, head, block);
    EXPECT_EQ (probe.fifoPosition(), 300 % 256) << "a standing transport leaves the grid free";

    head.playing = true;
    playBlock (*processor, head, block);
    EXPECT_EQ (probe.fifoPosition(), (777 + 100) % 256) << "the start places the grid";
    playBlock (*processor, head, block);
    EXPECT_EQ (probe.fifoPosition(), (777 + 200) % 256);

    head.samples = 5000; // a locate while playing
    playBlock (*processor, head, block);
    EXPECT_EQ (probe.fifoPosition(), (777 + 300) % 256) << "a jump leaves the grid where it is";

    head.playing = false;
    playBlock (*processor, head, block);
    head.playing = true;
    playBlock (*processor, head, block);
    EXPECT_EQ (probe.fifoPosition(), (5100 + 100) % 256) << "the next start places it again";

    processor->setPlayHead (nullptr);
    playBlock (*processor, head, block);
    EXPECT_EQ (probe.fifoPosition(), (5100 + 200) % 256) << "without a play head the grid runs on";
}

TEST (ProcessorTimeline, ResetClearsWhatEarlierAudioLeftAndAllocatesNothing)
{
    // A reset from the host's thread is taken up by the next block: the
    // frames, the equaliser's history and the ramps start afresh there, and
    // neither the call nor that block allocates. A block in which the
    // transport jumps clears nothing and allocates nothing.
    auto processor = makeReadyProcessor ({ 48000.0, 100 },
                                         [] (VstpluginAudioProcessor& p) { setValue (p, "trebleBoost", 1.0f); });
    ProcessorProbe probe (*processor);
    TestPlayHead head;
    processor->setPlayHead (&head);
    juce::AudioBuffer<float> block (2, 100);
    for (int i = 0; i < 39; ++i) // to 3900: the next block completes no frame
        playBlock (*processor, head, block);
    ASSERT_GT (probe.fadeGain().getCurrent(), 0.99f);

    {
        const qev::test::ScopedThreadAllocationCount allocations;
        processor->reset();
        EXPECT_EQ (allocations.count(), 0) << "reset()";
    }
    EXPECT_GT (probe.fadeGain().getCurrent(), 0.99f) << "the reset waits for the next block";
    {
        const qev::test::ScopedThreadAllocationCount allocations;
        playBlock (*processor, head, block);
        EXPECT_EQ (allocations.count(), 0) << "the block after a reset";
    }
    EXPECT_EQ (probe.fifoPosition(), (3900 + 100) % 256);
    EXPECT_EQ (probe.fadeGain().getCurrent(), 0.0f) << "the output fades in afresh";
    const auto* equaliser = probe.active().equalizer;
    ASSERT_NE (equaliser, nullptr);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (equaliser->equalizers[ch].active, 0) << "the equaliser starts inactive";
        EXPECT_EQ (equaliser->equalizers[ch].primed, 0) << "and keeps no history";
    }

    for (int i = 0; i < 40; ++i)
        playBlock (*processor, head, block);
    ASSERT_GT (probe.fadeGain().getCurrent(), 0.99f);
    const int grid = probe.fifoPosition();
    head.samples = 123456;
    {
        const qev::test::ScopedThreadAllocationCount allocations;
        playBlock (*processor, head, block);
        EXPECT_EQ (allocations.count(), 0) << "a block where the transport jumps";
    }
    EXPECT_EQ (probe.fifoPosition(), (grid + 100) % 256) << "the grid stays";
    EXPECT_GT (probe.fadeGain().getCurrent(), 0.99f) << "the output plays on";
}

TEST (ProcessorTimeline, AResetLeavesNoHistoryInTheLowFrequencySample)
{
    // The scene's head light follows the low-pass filtered input. After a
    // reset, silence must give exactly 0: a filter that kept its state would
    // still ring with the noise from before the reset.
    for (const int blockSize : { 100, 512 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        auto processor = makeReadyProcessor ({ 48000.0, blockSize });
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto loud = noise (blockSize, 2, 0.8f);
        for (int i = 0; i < 20; ++i)
        {
            block.makeCopyOf (loud, true);
            processor->processBlock (block, midi);
        }
        ASSERT_NE (processor->lowFrequencySample.load(), 0.0f) << "the noise reaches the filter";

        // The sample is published as each frame completes: from the first
        // frame after the reset on (the grid starts there; no play head).
        processor->reset();
        for (int played = blockSize; played <= 3 * 256; played += blockSize)
        {
            block.clear();
            processor->processBlock (block, midi);
            if (played >= 256)
            {
                EXPECT_EQ (processor->lowFrequencySample.load(), 0.0f) << played << " samples after the reset";
            }
        }
    }
}

TEST (ProcessorTimeline, BypassedTheDelayLineStartsEmptyWhereTheTransportStartsAgain)
{
    // Bypassed blocks of input while the transport rolls, stops for two
    // blocks and starts again: the line runs on through the stop, and the
    // start empties it, so the latency's worth after the start is silent
    // rather than the input from before it.
    for (const int blockSize : { 512, 100 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        auto processor = makeReadyProcessor ({ 48000.0, blockSize });
        const int latency = processor->getLatencySamples();
        ASSERT_GT (latency, 0);
        TestPlayHead head;
        head.samples = 1000;
        processor->setPlayHead (&head);

        const int rollingBlocks = (2 * latency) / blockSize + 2, stoppedBlocks = 2;
        const int startBlocks = (2 * latency) / blockSize + 2;
        const int start = (rollingBlocks + stoppedBlocks) * blockSize;
        const auto signal = noise ((rollingBlocks + stoppedBlocks + startBlocks) * blockSize, 2, 0.3f, 11);
        auto out = signal;
        juce::MidiBuffer midi;
        for (int b = 0; b < rollingBlocks + stoppedBlocks + startBlocks; ++b)
        {
            head.playing = b < rollingBlocks || b >= rollingBlocks + stoppedBlocks;
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
            processor->processBlockBypassed (view, midi);
            if (head.playing)
                head.samples += blockSize;
        }
        processor->setPlayHead (nullptr);

        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE ("channel " + std::to_string (channel));
            for (int i = latency; i < start; ++i)
                ASSERT_EQ (out.getSample (channel, i), signal.getSample (channel, i - latency))
                        << "sample " << i << ": the stop keeps the line running";
            EXPECT_EQ (out.getMagnitude (channel, start, latency), 0.0f)
                    << "the first " << latency << " samples after the start hold the input from before it";
            for (int i = start + latency; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (channel, i), signal.getSample (channel, i - latency))
                        << "sample " << i << ": after the start the input comes through one latency late";
        }
    }
}
