#include "ProcessorAudioSupport.h"
#include "ProcessorProbe.h"
#include "zqengine_internal.h" // kernel sets

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace processor_test;

namespace
{
    constexpr int warmUp = 4800; // 100 ms: the fade-in after the first rebuild is over

    /** The default source: 2 m in front of the head. */
    constexpr double defaultDistance = 2.0;

    int directPathSamples (double rate, double distance) { return (int) std::lround (distance / 343.0 * rate); }

    /** Energy of both ears in a window, in decibels. */
    double windowDb (const juce::AudioBuffer<float>& b, int start, int end)
    {
        return 10.0
                * std::log10 (std::pow (10.0, energyDb (b, 0, start, end) / 10.0)
                              + std::pow (10.0, energyDb (b, 1, start, end) / 10.0));
    }
}

TEST (ProcessorAudio, AnImpulseArrivesAfterOneFrameAndTheDirectPathDelay)
{
    // Standard quality renders the direct path in a free field: its delay is
    // the HRIR's onset only (distance acts through the gain). High quality
    // renders it in the room, delayed by the travel time as well.
    struct Case
    {
        double rate;
        int frame;
        float quality;
    };
    for (const auto& c : { Case { 44100.0, 256, 1.0f }, Case { 48000.0, 256, 1.0f }, Case { 96000.0, 512, 1.0f },
                           Case { 48000.0, 256, 0.0f }, Case { 96000.0, 512, 0.0f } })
    {
        SCOPED_TRACE (juce::String (c.rate) + (c.quality > 0.0f ? " standard" : " high"));
        auto processor = makeReadyProcessor (
                { c.rate, 512 }, [&] (VstpluginAudioProcessor& p) { setValue (p, "standardQuality", c.quality); });
        const auto out = render (*processor, impulseAfter (warmUp, warmUp + (int) c.rate / 2), 512);
        ASSERT_TRUE (allFinite (out));

        const int travel = c.quality > 0.0f ? 0 : directPathSamples (c.rate, defaultDistance);
        const int earliest = warmUp + c.frame + travel;
        for (int channel = 0; channel < 2; ++channel)
        {
            const int arrival = firstArrival (out, channel, 0.01f);
            EXPECT_GE (arrival, earliest);
            EXPECT_LE (arrival, earliest + (int) (0.0015 * c.rate)); // onsets stay below 1.5 ms
            EXPECT_EQ (out.getMagnitude (channel, 0, earliest), 0.0f);
        }
    }
}

TEST (ProcessorAudio, HostBlockSizesGiveTheSameOutput)
{
    // Blocks shorter than a frame spread the next frame's static part over
    // their callbacks; the output must not change by a single bit.
    struct Case
    {
        double rate;
        float quality;
        std::vector<int> blocks;
    };
    for (const auto& c :
         { Case { 48000.0, 1.0f, { 256, 1, 32, 100, 1000, 333 } }, Case { 48000.0, 0.0f, { 256, 32, 100, 333 } },
           Case { 96000.0, 0.0f, { 512, 32, 64, 700 } } })
    {
        SCOPED_TRACE (juce::String (c.rate) + (c.quality > 0.0f ? " standard" : " high"));
        const auto input = noise (warmUp + 24000);
        juce::AudioBuffer<float> reference;
        for (int block : c.blocks)
        {
            auto processor = makeReadyProcessor ({ c.rate, block },
                                                 [&] (VstpluginAudioProcessor& p)
                                                 { setValue (p, "standardQuality", c.quality); });
            const auto out = render (*processor, input, block);
            ASSERT_TRUE (allFinite (out));
            EXPECT_GT (out.getRMSLevel (0, 0, out.getNumSamples()), 1e-3f);
            if (reference.getNumSamples() == 0)
            {
                reference = out;
                continue;
            }
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_EQ (out.getSample (channel, i), reference.getSample (channel, i))
                            << "block " << block << " sample " << i;
        }
    }
}

namespace
{
    /** Makes the engine run a kernel set for as long as it lives, then the
        best one again. */
    class KernelSetInUse
    {
    public:
        explicit KernelSetInUse (zqengine_kernel_set set) : available (_use_kernel_set (set)) {}
        ~KernelSetInUse() { _use_best_kernel_set(); }
        const bool available;
    };

    /** Renders the input through the processor in host blocks of the sizes
        given, cycled through. */
    juce::AudioBuffer<float> renderInBlocks (VstpluginAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                             const std::vector<int>& sizes)
    {
        juce::AudioBuffer<float> out (2, input.getNumSamples());
        juce::MidiBuffer midi;
        for (int start = 0, k = 0; start < input.getNumSamples(); ++k)
        {
            const int block = std::min (sizes[(size_t) k % sizes.size()], input.getNumSamples() - start);
            juce::AudioBuffer<float> buffer (2, block);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, start, block);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, start, buffer, ch, 0, block);
            start += block;
        }
        return out;
    }

    /** Largest difference between two renders, both channels. */
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        return largest;
    }
}

TEST (ProcessorAudio, FramesFinishedAtReadOutAreWholeFramesToTheBitOnEachKernelSet)
{
    // Host blocks shorter than a frame have each frame's direct path, gains,
    // mix and equaliser applied as the frame is played; blocks of a frame or
    // more get whole frames, as do blocks that change size from callback to
    // callback whenever one is a frame or longer. With a moving source, every
    // way of cutting the frames gives the whole frames' output bit for bit
    // on each kernel set, and the vector kernels stay within 1e-5 of full
    // scale of the baseline ones. The reported latency stays one frame.
    struct Case
    {
        double rate;
        float quality;
        std::vector<std::vector<int>> blocks; // the first: whole frames, the reference
    };
    const std::vector<int> changing { 100, 1024, 37, 256, 1, 333, 64 };
    const std::vector<Case> cases {
        { 48000.0, 1.0f, { { 256 }, { 100 }, { 200 }, { 1024 }, changing } },
        { 48000.0, 0.0f, { { 256 }, { 100 }, { 200 }, { 1024 }, changing } },
        { 192000.0, 1.0f, { { 1024 }, { 32 }, { 64 }, { 2048 } } },
        { 192000.0, 0.0f, { { 1024 }, { 32 }, { 64 }, { 2048 } } },
    };
    std::vector<juce::AudioBuffer<float>> baseline;
    for (const auto kernels : { ZQ_KERNELS_BASELINE, ZQ_KERNELS_AVX2_FMA })
    {
        const KernelSetInUse inUse (kernels);
        if (! inUse.available)
            continue;
        for (size_t n = 0; n < cases.size(); ++n)
        {
            const Case& c = cases[n];
            SCOPED_TRACE (juce::String (c.rate) + (c.quality > 0.0f ? " standard" : " high")
                          + (kernels == ZQ_KERNELS_BASELINE ? ", baseline kernels" : ", AVX2/FMA kernels"));
            const auto input = noise (warmUp + 24000);
            juce::AudioBuffer<float> reference;
            for (const auto& blocks : c.blocks)
            {
                const int largest = *std::max_element (blocks.begin(), blocks.end());
                auto processor = makeReadyProcessor ({ c.rate, largest },
                                                     [&] (VstpluginAudioProcessor& p)
                                                     {
                                                         setValue (p, "standardQuality", c.quality);
                                                         setValue (p, "spherical", 0.0f);
                                                         setValue (p, "cartesian", 0.0f);
                                                         setValue (p, "motionPreset", 1.0f);
                                                         setValue (p, "motionRun", 1.0f);
                                                     });
                ASSERT_EQ (processor->getLatencySamples(), ProcessorProbe (*processor).frameSize());
                const auto out = renderInBlocks (*processor, input, blocks);
                ASSERT_TRUE (allFinite (out));
                if (reference.getNumSamples() == 0)
                {
                    EXPECT_GT (out.getRMSLevel (0, warmUp, out.getNumSamples() - warmUp), 1e-3f);
                    reference = out;
                    continue;
                }
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < out.getNumSamples(); ++i)
                        ASSERT_EQ (out.getSample (channel, i), reference.getSample (channel, i))
                                << "blocks of " << blocks[0] << (blocks.size() > 1 ? " and others" : "") << ", channel "
                                << channel << ", sample " << i;
            }
            if (kernels == ZQ_KERNELS_BASELINE)
            {
                baseline.push_back (reference);
            }
            else if (n < baseline.size())
            {
                EXPECT_LE (largestDifference (reference, baseline[n]), 1e-5f);
            }
        }
    }
    EXPECT_EQ (baseline.size(), cases.size());
}

TEST (ProcessorAudio, FramesFinishedAtReadOutAreWholeFramesToTheBitThroughRebuilds)
{
    // The same short host blocks, frames finished at read-out or whole,
    // through a room change and a change of quality while the message
    // thread keeps up: each new set is handed over at the start of a block
    // in the middle of a frame being read out, which the outgoing set
    // finishes (its direct path and its equaliser, active here). Bit for bit.
    struct Case
    {
        double rate;
        int block;
    };
    for (const auto& c : { Case { 48000.0, 100 }, Case { 48000.0, 200 }, Case { 96000.0, 64 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + ", " + juce::String (c.block));
        const auto input = noise (12 * warmUp);
        std::vector<juce::AudioBuffer<float>> outs;
        int handOvers = 0;
        for (const bool sliced : { false, true })
        {
            auto processor = makeReadyProcessor ({ c.rate, c.block },
                                                 [] (VstpluginAudioProcessor& p) { setValue (p, "eq_band_6", 6.0f); });
            ProcessorProbe probe (*processor);
            probe.sliceAtReadOut() = sliced;
            juce::AudioBuffer<float> out (2, input.getNumSamples());
            juce::AudioBuffer<float> part;
            for (int piece = 0; piece < 3; ++piece)
            {
                if (piece == 1)
                    setWithGesture (*processor, "width", 9.0f);
                if (piece == 2)
                    setWithGesture (*processor, "standardQuality", 0.0f);
                const zqengine_config* roomBefore = probe.active().roomConfig;
                const int start = piece * 4 * warmUp;
                part.setSize (2, 4 * warmUp);
                for (int ch = 0; ch < 2; ++ch)
                    part.copyFrom (ch, 0, input, ch, start, 4 * warmUp);
                const auto rendered = render (*processor, part, c.block, true);
                for (int ch = 0; ch < 2; ++ch)
                    out.copyFrom (ch, start, rendered, ch, 0, 4 * warmUp);
                handOvers += probe.active().roomConfig != roomBefore ? 1 : 0;
            }
            ASSERT_TRUE (allFinite (out));
            outs.push_back (out);
        }
        EXPECT_EQ (handOvers, 4); // a room change and a quality change, in each run
        EXPECT_GT (outs[1].getRMSLevel (0, 9 * warmUp, 3 * warmUp), 1e-3f);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (outs[1].getSample (channel, i), outs[0].getSample (channel, i))
                        << "channel " << channel << ", sample " << i;
    }
}

TEST (ProcessorAudio, ShortHostBlocksRenderTheDirectPathAsItIsPlayed)
{
    // After each callback of a block shorter than a frame, the moving
    // source's direct path (the direct instance's in standard quality, the
    // room instance's in high quality) is rendered exactly as far as the
    // frame has been played, and no further: the rest waits for its
    // callbacks. Blocks of a frame or more render it with the frame.
    struct Case
    {
        double rate;
        float quality;
        int block;
        bool sliced;
    };
    for (const auto& c :
         { Case { 48000.0, 1.0f, 100, true }, Case { 48000.0, 0.0f, 200, true }, Case { 96000.0, 0.0f, 32, true },
           Case { 96000.0, 1.0f, 64, true }, Case { 48000.0, 1.0f, 256, false }, Case { 48000.0, 0.0f, 1024, false } })
    {
        SCOPED_TRACE (juce::String (c.rate) + (c.quality > 0.0f ? " standard, " : " high, ") + juce::String (c.block));
        auto processor = makeReadyProcessor (
                { c.rate, c.block }, [&] (VstpluginAudioProcessor& p) { setValue (p, "standardQuality", c.quality); });
        ProcessorProbe probe (*processor);
        const auto input = noise (c.block * 200);
        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;
        bool rendered = false; // a frame has been rendered since preparation
        int checked = 0;
        for (int k = 0; k < 200; ++k)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, k * c.block, c.block);
            rendered = rendered || probe.fifoPosition() + c.block >= probe.frameSize();
            processor->processBlock (buffer, midi);
            if (! rendered)
                continue;
            ++checked;
            const auto& set = probe.active();
            const zqengine_work_area* moving = c.quality > 0.0f ? set.directWorkArea : set.roomWorkArea;
            ASSERT_NE (moving, nullptr);
            if (! c.sliced)
            {
                ASSERT_EQ (moving->direct_path.state, ZQENGINE_DIRECT_NONE) << "callback " << k;
                continue;
            }
            ASSERT_EQ (moving->direct_path.state, ZQENGINE_DIRECT_BEGUN) << "callback " << k;
            ASSERT_EQ (moving->direct_path.next, probe.fifoPosition()) << "callback " << k;
        }
        EXPECT_GT (checked, 150);
    }
}

TEST (ProcessorAudio, ShortHostBlocksGatherTheNextFramesStaticPartAhead)
{
    // After a callback that completes no frame, the room instance holds part
    // of the next frame's static part; blocks of a frame or more leave that
    // to the frame itself.
    struct Case
    {
        int block;
        bool gathersAhead;
    };
    for (const auto& c : { Case { 64, true }, Case { 32, true }, Case { 256, false }, Case { 512, false } })
    {
        SCOPED_TRACE (c.block);
        auto processor = makeReadyProcessor ({ 48000.0, c.block });
        // Whole blocks only (a shorter last block would spread), the last of
        // them completing no frame: 40 frames and one block.
        render (*processor, noise (40 * 256 + c.block), c.block);
        const zqengine_work_area* room = ProcessorProbe (*processor).active().roomWorkArea;
        ASSERT_NE (room, nullptr);
        ASSERT_GT (room->support_ahead_present, 1);
        if (c.gathersAhead)
        {
            EXPECT_EQ (room->support_ahead_state, ZQENGINE_AHEAD_GATHERING);
            EXPECT_GT (room->support_ahead_next, 0);
        }
        else
        {
            EXPECT_EQ (room->support_ahead_next, 0);
        }
    }
}

TEST (ProcessorAudio, ShortHostBlocksThatDoNotDivideTheFrameShareItsStaticPartCallbackByCallback)
{
    // Blocks of 100 and 200 with N = 256. The callback that completes a
    // frame renders it and gathers none of the next frame's static part;
    // the callbacks between two frames (ceil (N / block) - 1 of them, one
    // fewer where the blocks fall so) share it. After the m-th callback
    // since a frame completed, the room instance has gathered m shares of
    // ceil (present / (ceil (N / block) - 1)) present partitions (all of
    // them at the most), never more: the share of one callback stays small
    // however the blocks fall against the frames.
    const auto check = [] (int block)
    {
        SCOPED_TRACE (block);
        auto processor = makeReadyProcessor ({ 48000.0, block });
        ProcessorProbe probe (*processor);
        const int frame = probe.frameSize();
        ASSERT_EQ (frame, 256);
        const int sharing = (frame + block - 1) / block - 1;
        const auto input = noise (block * 300);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        int sinceFrame = -1; // callbacks since the last that completed a frame
        int checked = 0, completing = 0;
        for (int c = 0; c < 300; ++c)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, c * block, block);
            const bool completes = probe.fifoPosition() + block >= frame;
            processor->processBlock (buffer, midi);
            sinceFrame = completes ? 0 : (sinceFrame >= 0 ? sinceFrame + 1 : -1);

            const zqengine_work_area* room = probe.active().roomWorkArea;
            ASSERT_NE (room, nullptr);
            if (sinceFrame < 0)
                continue;
            ASSERT_EQ (room->support_ahead_state, ZQENGINE_AHEAD_GATHERING) << "callback " << c;
            const int partitions = room->response_partitions;
            int gathered = 0;
            for (int j = 0; j < room->support_ahead_next; ++j)
                gathered += room->support_present[partitions - 1 - j] != 0 ? 1 : 0;
            const int present = room->support_ahead_present;
            const int share = (present + sharing - 1) / sharing;
            ASSERT_GT (present, sharing + 1);
            ASSERT_EQ (gathered, std::min (present, sinceFrame * share))
                    << "callback " << c << ", " << sinceFrame << " since a frame completed";
            ++checked;
            completing += completes ? 1 : 0;
        }
        EXPECT_GT (checked, 200);
        EXPECT_GT (completing, 50);
        EXPECT_GT (checked - completing, 50);
    };
    for (int block : { 100, 200 })
        check (block);
}

TEST (ProcessorAudio, BypassDelaysTheInputByTheLatency)
{
    // A host compensates the reported latency on the bypassed track too.
    struct Case
    {
        double rate;
        int block;
    };
    for (const auto& c :
         { Case { 48000.0, 256 }, Case { 48000.0, 100 }, Case { 96000.0, 64 }, Case { 192000.0, 1500 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " / " + juce::String (c.block));
        auto processor = makeReadyProcessor ({ c.rate, c.block });
        const int latency = processor->getLatencySamples();
        ASSERT_EQ (latency, ProcessorProbe (*processor).frameSize());

        auto signal = noise (4 * latency + 37);
        auto out = signal;
        juce::MidiBuffer midi;
        for (int start = 0; start < out.getNumSamples(); start += c.block)
        {
            const int length = std::min (c.block, out.getNumSamples() - start);
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, length);
            processor->processBlockBypassed (view, midi);
        }
        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (out.getMagnitude (channel, 0, latency), 0.0f);
            for (int i = latency; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (channel, i), signal.getSample (channel, i - latency)) << "sample " << i;
        }
    }
}

TEST (ProcessorAudio, TheSourceSideIsTheLouderEar)
{
    struct Case
    {
        float x;
        int louder;
    };
    for (const auto& c : { Case { 3.0f, 1 }, Case { -3.0f, 0 } })
    {
        for (float quality : { 1.0f, 0.0f })
        {
            auto processor = makeReadyProcessor ({},
                                                 [&] (VstpluginAudioProcessor& p)
                                                 {
                                                     setValue (p, "x", c.x);
                                                     setValue (p, "z", 0.5f);
                                                     setValue (p, "standardQuality", quality);
                                                 });
            const auto out = render (*processor, noise (warmUp + 24000), 256);
            const double left = energyDb (out, 0, warmUp, out.getNumSamples());
            const double right = energyDb (out, 1, warmUp, out.getNumSamples());
            const double louderMinusOther = c.louder == 1 ? right - left : left - right;
            EXPECT_GT (louderMinusOther, 3.0) << "x " << c.x << " quality " << quality;
        }
    }
}

TEST (ProcessorAudio, MasterGainScalesTheWholeOutput)
{
    const auto input = noise (warmUp + 24000);
    auto reference = makeReadyProcessor ({});
    const auto plain = render (*reference, input, 256);
    auto quieter = makeReadyProcessor ({}, [] (VstpluginAudioProcessor& p) { setValue (p, "master_gain", -6.0f); });
    const auto scaled = render (*quieter, input, 256);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (energyDb (scaled, channel, warmUp, scaled.getNumSamples())
                             - energyDb (plain, channel, warmUp, plain.getNumSamples()),
                     -6.0, 0.05);
}

TEST (ProcessorAudio, HrtfGainMovesTheDirectPathAndRoomGainTheRoom)
{
    // Standard quality: the direct path comes from the direct instance,
    // the reflections and the late part from the room instance.
    const int total = warmUp + 48000;
    const int direct = warmUp + 256 + 10; // the direct path's onset is not delayed by its travel time
    const auto input = impulseAfter (warmUp, total);
    auto measure = [&] (const char* id, float decibels)
    {
        auto processor = makeReadyProcessor ({},
                                             [&] (VstpluginAudioProcessor& p)
                                             {
                                                 if (id != nullptr)
                                                     setValue (p, id, decibels);
                                             });
        const auto out = render (*processor, input, 256);
        // The direct path ends well before the first reflection (the floor
        // image of the room instance is metres longer); the late window is
        // reverberation only.
        return std::make_pair (windowDb (out, direct - 10, direct + 120), windowDb (out, warmUp + 6000, total));
    };
    const auto plain = measure (nullptr, 0.0f);
    const auto quietDirect = measure ("HRTFGain", -24.0f);
    const auto quietRoom = measure ("roomGain", -24.0f);

    EXPECT_NEAR (quietDirect.first - plain.first, -24.0, 1.0);
    EXPECT_NEAR (quietDirect.second - plain.second, 0.0, 0.1);
    EXPECT_NEAR (quietRoom.second - plain.second, -24.0, 0.1);
    EXPECT_NEAR (quietRoom.first - plain.first, 0.0, 1.0);
}

TEST (ProcessorAudio, InputBalanceChoosesTheInputChannels)
{
    auto leftOnly = noise (warmUp + 12000);
    leftOnly.clear (1, 0, leftOnly.getNumSamples());
    struct Case
    {
        float balance;
        bool expectSound;
    };
    for (const auto& c : { Case { -1.0f, true }, Case { 1.0f, false }, Case { 0.0f, true } })
    {
        auto processor = makeReadyProcessor (
                {}, [&] (VstpluginAudioProcessor& p) { setValue (p, "input_balance", c.balance); });
        const auto out = render (*processor, leftOnly, 256);
        const float level = out.getRMSLevel (0, warmUp, out.getNumSamples() - warmUp);
        if (c.expectSound)
            EXPECT_GT (level, 1e-3f) << c.balance;
        else
            EXPECT_EQ (level, 0.0f) << c.balance;
    }
}

TEST (ProcessorAudio, MonoInputIsMeteredOnBothSides)
{
    auto processor = makeReadyProcessor ({ 48000.0, 256, true });
    auto input = noise (256, 1, 0.5f);
    input.setSample (0, 10, 1.0f);
    render (*processor, input, 256);
    EXPECT_FLOAT_EQ (processor->inputLevelLeft.load(), 0.0f);
    EXPECT_FLOAT_EQ (processor->inputLevelRight.load(), 0.0f);
}

TEST (ProcessorAudio, LevelsAndTheLowFrequencySampleArePublished)
{
    auto processor = makeReadyProcessor ({});
    auto input = silence (warmUp + 4800);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        input.setSample (0, i, 0.5f);
        input.setSample (1, i, 0.25f);
    }
    const auto out = render (*processor, input, 480);
    EXPECT_NEAR (processor->inputLevelLeft.load(), 20.0f * std::log10 (0.5f), 1e-4f);
    EXPECT_NEAR (processor->inputLevelRight.load(), 20.0f * std::log10 (0.25f), 1e-4f);
    const float lastBlockPeak = out.getMagnitude (0, out.getNumSamples() - 480, 480);
    EXPECT_NEAR (processor->outputLevelLeft.load(), 20.0f * std::log10 (lastBlockPeak), 1e-3f);
    EXPECT_TRUE (std::isfinite (processor->lowFrequencySample.load()));
    EXPECT_NE (processor->lowFrequencySample.load(), 0.0f);
}

TEST (ProcessorAudio, ShortHostBlocksMixAndFilterOnlyWhatTheyHoldForTheLowFrequencySample)
{
    // Blocks of 100 with N = 256: the first frame completes at sample 55 of
    // the third block. Samples 0..55 of that block already hold output (the
    // silent first frame), 56..99 still hold the input (1.0 on both sides).
    // The rest of the frame has no samples in the block: the filter runs
    // over the 100 it has, and its state is what those 100 leave.
    auto processor = makeReadyProcessor ({ 48000.0, 100 });
    auto input = silence (300);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            input.setSample (ch, i, 1.0f);
    render (*processor, input, 100);

    std::vector<float> expected (100, 0.0f);
    for (int k = 56; k < 100; ++k)
        expected[(size_t) k] = 1.0f;
    LowFrequencyFilter filter;
    filter.design (48000.0);
    filter.process (expected.data(), 100);

    ProcessorProbe probe (*processor);
    const float* mix = probe.lowFrequencyBuffer().getReadPointer (0);
    for (int k = 0; k < 100; ++k)
        ASSERT_FLOAT_EQ (mix[k], expected[(size_t) k]) << k;
    EXPECT_FLOAT_EQ (processor->lowFrequencySample.load(), expected[0]);
    EXPECT_EQ (probe.lowFrequencyFilter().s1, filter.s1);
    EXPECT_EQ (probe.lowFrequencyFilter().s2, filter.s2);
}

TEST (ProcessorAudio, RoomPresetIndexFollowsTheParameter)
{
    auto processor = makeReadyProcessor ({}, [] (VstpluginAudioProcessor& p) { setValue (p, "roomPreset", 7.0f); });
    render (*processor, silence (512), 256);
    EXPECT_EQ (processor->roomPresetIndex.load(), 7);
}

//==============================================================================
// Rebuild cycles: fade out, rebuild on the message thread, fade back in.

namespace
{
    /** How far the output strays from being a smooth 440 Hz signal: in each
        window of 1000 samples, the largest step between neighbouring samples
        over what a sinusoid of that window's peak can step (2 pi f / fs times
        the peak). A pure tone gives 1 or less whatever the room does to its
        level; a click gives far more. */
    float worstStepRatio (const juce::AudioBuffer<float>& b, double rate, int start, int end)
    {
        const float perSample = (float) (2.0 * juce::MathConstants<double>::pi * 440.0 / rate);
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int w = start; w + 1000 <= end; w += 1000)
            {
                const float peak = b.getMagnitude (ch, w, 1000);
                worst = std::max (worst, largestStep (b, ch, w, w + 1000) / (perSample * peak + 1.0e-4f));
            }
        return worst;
    }

    /** The longest run of samples that are silent (below -80 dB) on both
        channels at once. */
    int longestSilence (const juce::AudioBuffer<float>& b, int start)
    {
        int longest = 0, run = 0;
        for (int i = start; i < b.getNumSamples(); ++i)
        {
            const bool silent = std::abs (b.getSample (0, i)) < 1.0e-4f && std::abs (b.getSample (1, i)) < 1.0e-4f;
            run = silent ? run + 1 : 0;
            longest = std::max (longest, run);
        }
        return longest;
    }

    struct Click
    {
        float steadyRatio;
        float transitionRatio;
        int longestSilenceAfter; // samples, from the change on
    };

    /** Renders a sine for two seconds and applies a change after one; returns
        how far the output strays from a smooth tone before the change and
        from the change on (see worstStepRatio). In real time the message
        loop runs after every block, as a host's message thread keeps up;
        offline it never runs. */
    Click renderAcrossChange (const std::function<void (VstpluginAudioProcessor&)>& change, bool offline,
                              double rate = 48000.0)
    {
        auto processor = makeReadyProcessor ({ rate, 256 });
        processor->setNonRealtime (offline);
        const int second = (int) rate;
        const auto input = sine (2 * second, 440.0, rate);

        juce::AudioBuffer<float> first (2, second), last (2, second);
        for (int ch = 0; ch < 2; ++ch)
            first.copyFrom (ch, 0, input, ch, 0, second);
        const auto before = render (*processor, first, 256, ! offline);
        change (*processor);
        for (int ch = 0; ch < 2; ++ch)
            last.copyFrom (ch, 0, input, ch, second, second);
        const auto after = render (*processor, last, 256, ! offline);

        EXPECT_TRUE (allFinite (before));
        EXPECT_TRUE (allFinite (after));
        EXPECT_GT (after.getRMSLevel (0, second / 2, second / 2), 1e-3f) << "sound is back";

        return { worstStepRatio (before, rate, second / 2, second), worstStepRatio (after, rate, 0, second),
                 longestSilence (after, 0) };
    }
}

TEST (ProcessorAudio, QualitySwitchFadesOutRebuildsAndFadesIn)
{
    for (bool offline : { false, true })
    {
        SCOPED_TRACE (offline ? "offline" : "real time");
        const auto click = renderAcrossChange (
                [] (VstpluginAudioProcessor& p) { setWithGesture (p, "standardQuality", 0.0f); }, offline);
        EXPECT_LE (click.steadyRatio, 1.2f);
        EXPECT_LE (click.transitionRatio, 1.2f);
    }
}

TEST (ProcessorAudio, RoomSizeChangeFadesOutRebuildsAndFadesIn)
{
    for (bool offline : { false, true })
    {
        SCOPED_TRACE (offline ? "offline" : "real time");
        const auto click
                = renderAcrossChange ([] (VstpluginAudioProcessor& p) { setWithGesture (p, "width", 6.0f); }, offline);
        EXPECT_LE (click.steadyRatio, 1.2f);
        EXPECT_LE (click.transitionRatio, 1.2f);
    }
}

TEST (ProcessorAudio, OfflineRebuildsLeaveNoGapLongerThanTheFade)
{
    // Offline the message thread never runs between blocks: the frame whose
    // fade-out ends rebuilds in place, and the sound is back as the fade-in
    // starts. (In real time the gap lasts as long as the rebuild.)
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const auto click = renderAcrossChange ([] (VstpluginAudioProcessor& p) { setWithGesture (p, "length", 9.0f); },
                                               true, rate);
        EXPECT_LE (click.longestSilenceAfter, (int) std::floor (0.01 * rate));
        EXPECT_LE (click.transitionRatio, 1.2f);
    }
}

TEST (ProcessorAudio, AnOfflineBlockPerformsARebuildPostedInRealTime)
{
    // A real-time block posted a rebuild; before the message thread ran it,
    // the host went offline. The next block performs it and renders.
    auto processor = makeReadyProcessor ({ 48000.0, 512 });
    ProcessorProbe probe (*processor);
    const zqengine_config* before = probe.active().roomConfig;
    setWithGesture (*processor, "width", 8.0f);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 4 && ! probe.processingSuspended().load(); ++b)
    {
        block.clear();
        processor->processBlock (block, midi);
    }
    ASSERT_TRUE (probe.processingSuspended().load());

    processor->setNonRealtime (true);
    const auto out = render (*processor, noise (4800), 512);
    EXPECT_FALSE (probe.processingSuspended().load());
    EXPECT_NE (probe.active().roomConfig, before);
    EXPECT_EQ (probe.active().roomConfig->geometry.room_size[0], 8.0);
    EXPECT_GT (out.getMagnitude (0, 0, 1024), 0.0f) << "the offline blocks render at once";
    EXPECT_FALSE (probe.hasRetiredObjects());

    // The message thread finds nothing left to run.
    processor->handleAsyncUpdate();
    EXPECT_EQ (probe.active().roomConfig->geometry.room_size[0], 8.0);
}

TEST (ProcessorAudio, SampleRateChangeRebuildsAndFadesIn)
{
    auto processor = makeReadyProcessor ({ 48000.0, 256 });
    render (*processor, sine (48000, 440.0, 48000.0), 256, true);

    // The host stops, prepares at another rate and plays on.
    processor->prepareToPlay (96000.0, 256);
    const auto steady = sine (96000, 440.0, 96000.0);
    const auto out = render (*processor, steady, 256, true);
    ASSERT_TRUE (allFinite (out));
    EXPECT_EQ (processor->getLatencySamples(), 512);

    EXPECT_GT (out.getRMSLevel (0, 48000, 48000), 1e-3f);
    EXPECT_LE (worstStepRatio (out, 96000.0, 0, 96000), 1.2f);
}

TEST (ProcessorAudio, RestoringAStateWithAnotherRoomRebuildsIt)
{
    auto processor = makeReadyProcessor ({});
    ProcessorProbe probe (*processor);
    render (*processor, silence (4800), 256, true);
    const double widthBefore = probe.active().roomConfig->geometry.room_size[0];

    VstpluginAudioProcessor other;
    setValue (other, "width", 7.0f);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (processor->fadeState.load(), 0);

    render (*processor, silence (9600), 256, true);
    EXPECT_EQ (widthBefore, 12.0);
    EXPECT_EQ (probe.active().roomConfig->geometry.room_size[0], 7.0);

    // Restoring the same room again asks for nothing.
    processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (processor->fadeState.load(), 2);
}

TEST (ProcessorAudio, ARoomTheHostChangesIsAskedForByItsBlockAndTheWritersOwnWritesAskForNoOther)
{
    // The host's Bathroom, or its high quality (standard quality goes off:
    // one choice at a time): the block it comes with asks for the room (also
    // in an offline render, where no writer runs), and the rebuild reads the
    // room and quality the rules have. Once it is built, the writer writing
    // the derived values into the parameters (each in a gesture of its own)
    // asks for nothing more, whenever it comes.
    struct Case
    {
        const char* what;
        const char* id;
        const char* written; // a derived parameter the writer writes
        float writtenValue;
        std::function<bool (const EngineSet&)> built;
    };
    const Case cases[] = {
        { "the Bathroom", "roomPreset", "width", 4.0f,
          [] (const EngineSet& set) { return set.roomConfig->geometry.room_size[0] == 4.0; } },
        { "high quality", "highQuality", "standardQuality", 0.0f,
          [] (const EngineSet& set) { return ! set.isStandardQuality; } },
    };
    for (const auto& c : cases)
        for (const bool offline : { false, true })
        {
            SCOPED_TRACE (std::string (c.what) + (offline ? ", offline" : ", real time"));
            auto processor = makeReadyProcessor ({});
            processor->setNonRealtime (offline);
            ProcessorProbe probe (*processor);
            render (*processor, silence (4800), 256, ! offline);
            ASSERT_FALSE (c.built (probe.active()));
            setAsHost (*processor, c.id, c.id == std::string ("roomPreset") ? 2.0f : 1.0f, qev::HostPath::processCall);
            EXPECT_EQ (processor->fadeState.load(), 2) << "asked for by the block";
            render (*processor, silence (256), 256, ! offline);
            EXPECT_NE (processor->fadeState.load(), 2);
            render (*processor, silence (48000), 256, ! offline);
            ASSERT_EQ (processor->fadeState.load(), 2);
            EXPECT_TRUE (c.built (probe.active()));

            const auto written = [&] { return processor->valueTreeState.getRawParameterValue (c.written)->load(); };
            if (offline)
            {
                EXPECT_NE (written(), c.writtenValue) << "not written";
            }
            processor->setNonRealtime (false);
            ASSERT_TRUE (runPolls (*processor, 3));
            EXPECT_EQ (written(), c.writtenValue);
            render (*processor, silence (256), 256, ! offline);
            EXPECT_EQ (processor->fadeState.load(), 2) << "the writer's gestures ask for no room";
        }
}

//==============================================================================
// Faults mended in the callback and the rebuild.

TEST (ProcessorAudio, OutgoingObjectsAreFreedOnTheMessageThreadNotAtTheHandOver)
{
    auto processor = makeReadyProcessor ({ 48000.0, 512 });
    ProcessorProbe probe (*processor);
    setWithGesture (*processor, "width", 8.0f);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 4 && ! probe.processingSuspended().load(); ++b)
    {
        block.clear();
        processor->processBlock (block, midi); // fades out, then posts the rebuild
    }
    ASSERT_TRUE (probe.processingSuspended().load());
    processor->handleAsyncUpdate();        // runs it here, as the poller would
    processor->processBlock (block, midi); // takes the new set over
    EXPECT_TRUE (probe.hasRetiredObjects());
    probe.releaseRetiredObjects();
    EXPECT_FALSE (probe.hasRetiredObjects());
}

namespace
{
    /** Everything written to standard error while it lives. */
    class CapturedStandardError
    {
    public:
        CapturedStandardError()
        {
            std::fflush (stderr);
            saved = dup (2);
            file = std::tmpfile();
            dup2 (fileno (file), 2);
        }

        ~CapturedStandardError() { restore(); }

        std::string text()
        {
            restore();
            std::string result;
            std::rewind (file);
            for (int c = std::fgetc (file); c != EOF; c = std::fgetc (file))
                result += (char) c;
            return result;
        }

    private:
        void restore()
        {
            if (saved < 0)
                return;
            std::fflush (stderr);
            dup2 (saved, 2);
            close (saved);
            saved = -1;
        }

        int saved = -1;
        std::FILE* file = nullptr;
    };
}

TEST (ProcessorAudio, DiscardingAnUntakenHighQualitySetReportsNoFailure)
{
    // A high-quality set leaves its direct instance unprepared. A rebuild
    // runs and, before any block takes its set over, the host prepares at
    // another rate: the untaken set is discarded, and nothing failed.
    auto processor = makeReadyProcessor ({ 48000.0, 512 },
                                         [] (VstpluginAudioProcessor& p) { setValue (p, "standardQuality", 0.0f); });
    ProcessorProbe probe (*processor);
    setWithGesture (*processor, "width", 8.0f);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 4 && ! probe.processingSuspended().load(); ++b)
    {
        block.clear();
        processor->processBlock (block, midi);
    }
    processor->handleAsyncUpdate();
    ASSERT_FALSE (probe.processingSuspended().load());

    CapturedStandardError captured;
    processor->prepareToPlay (96000.0, 512);
    const auto text = captured.text();
    EXPECT_EQ (text.find ("Problem cleaning up"), std::string::npos) << text;
    EXPECT_TRUE (probe.active().hasInstances());
}

TEST (ProcessorAudio, HighQualityRefusedRenderDoesNotReplayTheLastFrame)
{
    auto processor
            = makeReadyProcessor ({}, [] (VstpluginAudioProcessor& p) { setValue (p, "standardQuality", 0.0f); });
    const auto loud = render (*processor, noise (warmUp + 4800), 256);
    ASSERT_GT (loud.getMagnitude (0, warmUp, 4800), 0.0f);

    // A hash that lost its tag makes every room render refuse.
    auto& hash = ProcessorProbe (*processor).activeHrtfSet().hash;
    hash.kind_tag = 0;
    const auto out = render (*processor, noise (48000), 256);
    hash.kind_tag = ZQENGINE_TAG_HRTF_HASH;
    EXPECT_EQ (out.getMagnitude (0, 1024, 48000 - 1024), 0.0f);
    EXPECT_TRUE (allFinite (out));
}

TEST (ProcessorAudio, TheActiveSetIsRenderedInTheQualityItWasBuiltFor)
{
    // The quality parameter changes inside a gesture of the user's that has
    // not ended, so no rebuild follows yet: the set built for standard
    // quality goes on sounding exactly as that of a twin whose parameter
    // never changed.
    const auto input = noise (warmUp + 9600);
    auto switched = makeReadyProcessor ({});
    auto twin = makeReadyProcessor ({});
    for (auto* p : { switched.get(), twin.get() })
        setValue (*p, "x", 2.5f);
    auto* quality = switched->valueTreeState.getParameter ("standardQuality");
    quality->beginChangeGesture();
    quality->setValueNotifyingHost (0.0f);

    const auto a = render (*switched, input, 256);
    const auto b = render (*twin, input, 256);
    quality->endChangeGesture();
    ASSERT_GT (b.getMagnitude (0, warmUp, 9600), 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << i;
}

TEST (ProcessorAudio, AFreshDirectInstanceStartsAtTheCurrentHrtfGain)
{
    // An impulse in the very first frame after the first rebuild: its direct
    // path is already 12 dB down, not one frame later.
    const auto input = impulseAfter (100, 2048);
    const int direct = 256 + 100 + 10; // one frame late, plus the HRIR's onset
    auto firstFrameDb = [&] (float hrtfDecibels)
    {
        auto processor
                = makeReadyProcessor ({}, [&] (VstpluginAudioProcessor& p) { setValue (p, "HRTFGain", hrtfDecibels); });
        const auto out = render (*processor, input, 256);
        return windowDb (out, direct - 10, direct + 120);
    };
    EXPECT_NEAR (firstFrameDb (-12.0f) - firstFrameDb (0.0f), -12.0, 0.5);
}

TEST (ProcessorAudio, NonFiniteSourcePositionsNeverReachTheEngine)
{
    auto processor = makeReadyProcessor ({});
    render (*processor, noise (512), 256);
    *processor->valueTreeState.getRawParameterValue ("x") = std::numeric_limits<float>::quiet_NaN();
    *processor->valueTreeState.getRawParameterValue ("z") = std::numeric_limits<float>::infinity();
    const auto out = render (*processor, noise (4096), 256);
    EXPECT_TRUE (allFinite (out));
    for (double coordinate : ProcessorProbe (*processor).active().directConfig->geometry.source_position)
        EXPECT_TRUE (std::isfinite (coordinate));
}

TEST (ProcessorAudio, ARebuildThatCannotMakeAnEqualiserRunsWithoutOne)
{
    auto processor = makeReadyProcessor ({});
    render (*processor, noise (512), 256);
    ProcessorProbe probe (*processor);
    ASSERT_NE (probe.active().equalizer, nullptr);
    setValue (*processor, "eq_band_5", 6.0f);

    // At a rate below 1 Hz the equaliser cannot be made; the old one was made
    // for 48 kHz and is not kept for another rate.
    processor->prepareToPlay (0.5, 256);
    const auto out = render (*processor, noise (4096), 256, true);
    EXPECT_EQ (probe.active().equalizer, nullptr);
    EXPECT_TRUE (allFinite (out));
}

TEST (ProcessorAudio, EveryInstanceRendersTheSameRoom)
{
    // The reflections' delay jitter does not depend on the C library's
    // generator, which hosts seed from the clock.
    const auto input = noise (warmUp + 48000);
    std::srand (12345);
    auto first = makeReadyProcessor ({});
    const auto a = render (*first, input, 256);
    std::srand (999);
    auto second = makeReadyProcessor ({});
    const auto b = render (*second, input, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << i;
}

//==============================================================================
// What the listener hears of where the source is and of the room's filter.

namespace
{
    /** Sets the six walls' reflectances, in wall order. */
    void setWalls (VstpluginAudioProcessor& p, std::array<float, 6> walls)
    {
        const char* ids[] = { "left", "right", "front", "back", "ceiling", "floor" };
        for (size_t wall = 0; wall < walls.size(); ++wall)
            setValue (p, ids[wall], walls[wall]);
    }
}

TEST (ProcessorAudio, TheEarsTellFrontFromBackAndAboveFromBelow)
{
    // Left and right levels and arrival times do not change when a source
    // moves from front to back or from above to below; the ear's spectral
    // cues do. As in human hearing, a source in front is brighter around
    // 4 kHz and above 12 kHz than one behind, and a source above is
    // brighter around 8 kHz than one below. The walls are silent, so both
    // renders hold the direct path alone; both qualities place the source.
    struct Position
    {
        float x, y, z;
    };
    struct Case
    {
        const char* brighter;
        Position source, mirrored;
        double lowHz, highHz, leastDb;
    };
    const Case cases[] = {
        { "in front, not behind", { 0, 0, 3 }, { 0, 0, -3 }, 12000, 16000, 5.0 },
        { "front right, not back right", { 2, 0, 2 }, { 2, 0, -2 }, 3000, 6000, 4.0 },
        { "above, not below (in front)", { 0, 2, 2 }, { 0, -2, 2 }, 6000, 9000, 4.0 },
        { "above, not below (behind)", { 0, 2, -2 }, { 0, -2, -2 }, 6000, 9000, 3.0 },
    };
    const auto input = impulseAfter (warmUp, warmUp + 6144);
    auto bandDb = [&] (float quality, Position at, double lowHz, double highHz)
    {
        auto processor = makeReadyProcessor ({},
                                             [&] (VstpluginAudioProcessor& p)
                                             {
                                                 setValue (p, "standardQuality", quality);
                                                 setWalls (p, { 0, 0, 0, 0, 0, 0 });
                                                 setValue (p, "x", at.x);
                                                 setValue (p, "y", at.y);
                                                 setValue (p, "z", at.z);
                                             });
        const auto out = render (*processor, input, 256);
        // The response lies well inside the analysis window.
        double power = 0.0;
        for (int channel = 0; channel < 2; ++channel)
            power += std::pow (10.0, bandEnergyDb (out, channel, warmUp - 2048, 8192, 48000.0, lowHz, highHz) / 10.0);
        return 10.0 * std::log10 (power);
    };
    for (float quality : { 1.0f, 0.0f })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.brighter) + (quality > 0.0f ? ", standard quality" : ", high quality"));
            EXPECT_GT (bandDb (quality, c.source, c.lowHz, c.highHz) - bandDb (quality, c.mirrored, c.lowHz, c.highHz),
                       c.leastDb);
        }
}

TEST (ProcessorAudio, DirectPathAndRoomFollowTheirDistanceLaws)
{
    // Standard quality, a source straight ahead at z metres: d = sqrt(z^2 + 1).
    // The direct instance renders in a free field, so distance reaches the
    // direct path through its gain alone, master / d. The reflections and the
    // late part come from the room instance, whose source stays put; only
    // the room path's gain, master x d^(-1/8), follows the distance. The late
    // window is reverberation only.
    const int total = warmUp + 48000;
    const int direct = warmUp + 256 + 10;
    const auto input = impulseAfter (warmUp, total);
    auto measure = [&] (float z)
    {
        auto processor = makeReadyProcessor ({}, [&] (VstpluginAudioProcessor& p) { setValue (p, "z", z); });
        const auto out = render (*processor, input, 256);
        return std::make_pair (windowDb (out, direct - 10, direct + 120), windowDb (out, warmUp + 6000, total));
    };
    const auto reference = measure (2.0f); // d = sqrt 5
    for (float z : { 1.0f, 5.0f, 7.5f })
    {
        SCOPED_TRACE (z);
        const double tenLogRatio = 10.0 * std::log10 ((z * z + 1.0) / 5.0); // 20 log10 (d / sqrt 5)
        const auto at = measure (z);
        EXPECT_NEAR (at.first - reference.first, -tenLogRatio, 0.1);
        EXPECT_NEAR (at.second - reference.second, -tenLogRatio / 8.0, 0.02);
    }
}

TEST (ProcessorAudio, TheHighShelfLowersTheLatePartAboveItsCorner)
{
    // "highShelfGain" is how far the late part's highs fall, "cutOff_freq"
    // where the fall begins. Compared with no shelf, band by band.
    struct Band
    {
        double low, high;
    };
    struct Case
    {
        float gain, corner;
        Band band;
        double lowestDb, highestDb;
    };
    const Case cases[] = {
        { -24.0f, 1000.0f, { 6000, 12000 }, -25.0, -23.0 },  // far above the corner: the whole gain
        { -24.0f, 1000.0f, { 100, 250 }, -0.5, 0.5 },        // far below: nothing
        { -12.0f, 1000.0f, { 6000, 12000 }, -13.0, -11.0 },  // half the gain, half the fall
        { -24.0f, 8000.0f, { 1000, 2000 }, -0.5, 0.5 },      // a higher corner spares the middle
        { -24.0f, 8000.0f, { 16000, 22000 }, -25.0, -22.0 }, // and lowers what lies above it
    };
    const int total = warmUp + 48000;
    const int late = warmUp + 6000;
    const auto input = impulseAfter (warmUp, total);
    auto renderWithShelf = [&] (float gain, float corner)
    {
        auto processor = makeReadyProcessor ({},
                                             [&] (VstpluginAudioProcessor& p)
                                             {
                                                 setValue (p, "highShelfGain", gain);
                                                 setValue (p, "cutOff_freq", corner);
                                             });
        return processor_test::render (*processor, input, 256);
    };
    const auto plain = renderWithShelf (0.0f, 20000.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.gain) + " dB at " + juce::String (c.corner) + " Hz, band "
                      + juce::String (c.band.low) + ".." + juce::String (c.band.high) + " Hz");
        const auto shelved = renderWithShelf (c.gain, c.corner);
        for (int channel = 0; channel < 2; ++channel)
        {
            const double change = bandEnergyDb (shelved, channel, late, 32768, 48000.0, c.band.low, c.band.high)
                    - bandEnergyDb (plain, channel, late, 32768, 48000.0, c.band.low, c.band.high);
            EXPECT_GE (change, c.lowestDb) << "channel " << channel;
            EXPECT_LE (change, c.highestDb) << "channel " << channel;
        }
    }
}
