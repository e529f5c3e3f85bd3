#include "ProcessorAudioSupport.h"
#include "ProcessorProbe.h"

#include "processor/HrtfSetCache.h"

#include <gtest/gtest.h>

using namespace processor_test;

namespace
{
    const HRTFData* activeSet (VstpluginAudioProcessor& p) { return ProcessorProbe (p).active().hrtfSet.get(); }
}

TEST (SharedHrtfSet, InstancesAtOneRateShareOneSetThatGoesWithTheLast)
{
    const int before = HrtfSetCache::liveSetCount();
    {
        auto first = makeReadyProcessor ({ 48000.0, 256 });
        auto second = makeReadyProcessor ({ 48000.0, 512 });
        auto other = makeReadyProcessor ({ 96000.0, 256 });

        ASSERT_NE (activeSet (*first), nullptr);
        EXPECT_TRUE (activeSet (*first)->isReady);
        EXPECT_EQ (activeSet (*first), activeSet (*second));
        EXPECT_NE (activeSet (*first), activeSet (*other));
        EXPECT_EQ (activeSet (*other)->sampleRate, 96000);
        EXPECT_EQ (activeSet (*other)->blockSize, 512);
        EXPECT_EQ (HrtfSetCache::liveSetCount(), before + 2);

        // Moving the other instance to 48 kHz lets its 96 kHz set go once
        // the retired engine set is freed.
        other->prepareToPlay (48000.0, 256);
        ProcessorProbe (*other).releaseRetiredObjects();
        EXPECT_EQ (activeSet (*other), activeSet (*first));
        EXPECT_EQ (HrtfSetCache::liveSetCount(), before + 1);
    }
    EXPECT_EQ (HrtfSetCache::liveSetCount(), before);
}

TEST (SharedHrtfSet, ARoomChangeKeepsTheSetAndANewRateLetsItGo)
{
    auto processor = makeReadyProcessor ({ 48000.0, 256 });
    const HRTFData* set = activeSet (*processor);
    ASSERT_NE (set, nullptr);

    // A room change in real time: the hand-over on the audio thread moves
    // the reference, the retired engine set lets go of its own on the
    // message thread, and the set is the same one.
    setWithGesture (*processor, "width", 7.0f);
    const auto changed = render (*processor, noise (48000), 256, true);
    EXPECT_EQ (activeSet (*processor), set);
    EXPECT_GT (changed.getRMSLevel (0, 38400, 9600), 1e-3f);

    // A new rate while nothing else holds the 48 kHz set: preparation frees
    // the outgoing engine set, and the set goes with it.
    const auto held = std::weak_ptr<const HRTFData> (ProcessorProbe (*processor).active().hrtfSet);
    processor->prepareToPlay (96000.0, 256);
    EXPECT_NE (activeSet (*processor), nullptr);
    EXPECT_EQ (activeSet (*processor)->sampleRate, 96000);
    EXPECT_TRUE (held.expired());

    const auto out = render (*processor, noise (48000), 256);
    EXPECT_GT (out.getRMSLevel (0, 9600, 48000 - 9600), 1e-3f);
}

TEST (SharedHrtfSet, RatesWithOneFrameLengthGetSetsOfTheirOwn)
{
    // 44.1 and 48 kHz both render 256-sample frames, 88.2 and 96 kHz both
    // 512: only the rate tells their sets apart.
    for (const auto& [low, high] : { std::pair { 44100.0, 48000.0 }, std::pair { 88200.0, 96000.0 } })
    {
        SCOPED_TRACE (juce::String (low) + " and " + juce::String (high) + " Hz");
        auto first = makeReadyProcessor ({ low, 256 });
        auto second = makeReadyProcessor ({ high, 256 });
        ASSERT_NE (activeSet (*first), nullptr);
        ASSERT_NE (activeSet (*second), nullptr);
        EXPECT_EQ (activeSet (*first)->blockSize, activeSet (*second)->blockSize);
        EXPECT_NE (activeSet (*first), activeSet (*second));
        EXPECT_EQ (activeSet (*first)->sampleRate, (int) low);
        EXPECT_EQ (activeSet (*second)->sampleRate, (int) high);
    }
}
