// The history the processor carries from earlier audio, cleared when the
// host asks (reset) or when its transport starts or jumps, and the frame grid
// laid on the host's timeline: when each happens, and that none allocates.
#include "ProcessorAudioSupport.h"
#include "ProcessorProbe.h"

#include "processor/TimelineAnchor.h"
#include "tests/editor/ThreadAllocationCounter.h"

#include <gtest/gtest.h>

using namespace processor_test;

TEST (TimelineAnchor, StartsAfreshWhenTheTransportStartsOrJumps)
{
    struct Step
    {
        const char* what;
        bool known;
        std::int64_t samples;
        bool playing;
        int numSamples;
        bool afresh;
        int phase; // in frames of 256
    };
    const Step steps[] = {
        { "no position", false, 0, true, 100, false, 0 },
        { "stopped", true, 1000, false, 100, false, 0 },
        { "stopped, standing", true, 1000, false, 100, false, 0 },
        { "start", true, 1000, true, 100, true, 1000 % 256 },
        { "runs on", true, 1100, true, 512, false, 1100 % 256 },
        { "runs on", true, 1612, true, 7, false, 1612 % 256 },
        { "on by a sample more", true, 1620, true, 100, false, 1620 % 256 },
        { "standing while playing", true, 1620, true, 100, false, 1620 % 256 },
        { "faster than the blocks", true, 1770, true, 100, false, 1770 % 256 },
        { "slower", true, 1800, true, 100, false, 1800 % 256 },
        { "locate forwards past the next block", true, 2101, true, 100, true, 2101 % 256 },
        { "locate back", true, 2100, true, 100, true, 2100 % 256 },
        { "loop back", true, 0, true, 64, true, 0 },
        { "runs on", true, 64, true, 64, false, 64 },
        { "before the timeline's origin", true, -300, true, 100, true, 256 - 300 % 256 },
        { "runs on", true, -200, true, 100, false, 256 - 200 % 256 },
        { "position lost", false, 0, true, 100, false, 0 },
        { "back: a start", true, -100, true, 100, true, 156 },
        { "stopped", true, 0, false, 100, false, 0 },
        { "started where it stood", true, 0, true, 100, true, 0 },
    };
    TimelineAnchor anchor;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what + std::string (" at ") + std::to_string (s.samples));
        EXPECT_EQ (anchor.startsAfresh ({ s.known, s.samples, s.playing }, s.numSamples), s.afresh);
        EXPECT_EQ (anchor.phaseIn (256), s.phase);
    }

    anchor.forget();
    EXPECT_TRUE (anchor.startsAfresh ({ true, 100, true }, 100)) << "after forgetting, rolling on is a start";
    EXPECT_FALSE (anchor.startsAfresh ({ true, 200, true }, 100));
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

    head.samples = 5000; // a locate
    playBlock (*processor, head, block);
    EXPECT_EQ (probe.fifoPosition(), (5000 + 100) % 256);

    processor->setPlayHead (nullptr);
    playBlock (*processor, head, block);
    EXPECT_EQ (probe.fifoPosition(), (5000 + 200) % 256) << "without a play head the grid runs on";
}

TEST (ProcessorTimeline, ResetClearsWhatEarlierAudioLeftAndAllocatesNothing)
{
    // A reset from the host's thread is taken up by the next block: the
    // frames, the equaliser's history and the ramps start afresh there, and
    // neither the call nor that block allocates; nor does a block in which
    // the transport jumps.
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
    head.samples = 123456;
    {
        const qev::test::ScopedThreadAllocationCount allocations;
        playBlock (*processor, head, block);
        EXPECT_EQ (allocations.count(), 0) << "a block where the transport jumps";
    }
    EXPECT_EQ (probe.fifoPosition(), (123456 + 100) % 256);
    EXPECT_EQ (probe.fadeGain().getCurrent(), 0.0f) << "the output fades in afresh";
}
