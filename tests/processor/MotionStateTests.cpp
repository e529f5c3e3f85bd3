/*
 * Drives motionProcessor one frame at a time inside a prepared VstpluginAudioProcessor and reads
 * back the x and z parameters it writes. The fixture prepares at 48 kHz with 256-sample blocks and
 * sets run, speed 3 and preset 1, the circle. step calls processFrame with the probe's transport
 * and a Chosen read from the current parameters. The tests cover the preset map that must be
 * published before anything moves, the free-running phase driven by the sample clock, flip, run
 * off and pausing, gesture wrapping, and the tempo-locked phase taken from a host position. Pure
 * checks of cycleBeats and cycleOffset close the file.
 */
#include "ProcessorAudioSupport.h"
#include "ProcessorProbe.h"
#include "processor/motionPresetPositions.h"

#include <gtest/gtest.h>

namespace
{
    // A play head whose play state, tempo and position tests set directly; with reportsPosition
    // false it returns an empty Optional, like a host that gives no position.
    struct FakePlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! reportsPosition)
                return {};
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setBpm (bpm);
            info.setPpqPosition (ppq);
            return info;
        }

        bool reportsPosition = true;
        bool playing = true;
        double bpm = 120.0;
        double ppq = 0.0;
    };

    /** Counts the gestures that reach the processor's listeners. */
    struct GestureCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        // Begins and ends are counted per parameter index, so tests can check that they pair up.
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }
        std::map<int, int> begins, ends;
    };

    class MotionState : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // These two numbers fix the per-frame step used below: 256 / 48000 seconds divided by
            // the speed.
            processor.prepareToPlay (48000.0, 256);
            set ("cartesian", 0.0f);
            set ("motionRun", 1.0f);
            // At speed 3 the circle moves 256 / 48000 / 3 ≈ 0.00178 of a cycle per frame.
            set ("motionSpeed", 3.0f);
            set ("motionPreset", 1.0f);
        }

        void set (const char* id, float value) { processor_test::setValue (processor, id, value); }

        float get (const char* id) { return processor.valueTreeState.getRawParameterValue (id)->load(); }

        /** What the rules have chosen, as the parameters hold it. */
        motionProcessor::Chosen chosen()
        {
            // Switches count as on from 0.5 upward, the same threshold the plug-in's switch texts
            // use.
            motionProcessor::Chosen c;
            c.width = get ("width");
            c.length = get ("length");
            c.spherical = get ("spherical") >= 0.5f;
            c.cartesian = get ("cartesian") >= 0.5f;
            c.synced = get ("motionSync") >= 0.5f;
            return c;
        }

        // completingSample picks the sample in the block whose host position a tempo-locked phase
        // follows; 0 means the block's start.
        void step (juce::AudioPlayHead* playHead = nullptr, int completingSample = 0)
        {
            processor.motion->processFrame (playHead, transport(), 256, 256, completingSample, probe.sampleRate(),
                                            chosen());
        }

        // Slot 0 holds preset 1, the circle.
        qev::motionPreset& circle() { return *processor.motion->presets[0]; }

        Transport& transport() { return probe.transport(); }

        VstpluginAudioProcessor processor;
        ProcessorProbe probe { processor };
    };
}

TEST_F (MotionState, NothingMovesUntilThePresetMapIsPublished)
{
    // A motion state whose map nobody has published yet.
    motionProcessor fresh (processor.valueTreeState);
    fresh.presets = qev::createMotionPresets();
    for (int i = 0; i < 10; ++i)
        fresh.processFrame (nullptr, transport(), 256, 256, 0, probe.sampleRate(), chosen());
    EXPECT_EQ (fresh.presets[0]->phase, 0.0);
    EXPECT_FLOAT_EQ (get ("x"), 0.0f);
    EXPECT_FLOAT_EQ (get ("z"), 2.0f);
    // The sample clock still counts 10 × 256 = 2560 samples while nothing moves, and x and z keep
    // 0 and 2.
    EXPECT_EQ (fresh.sampleCount.load(), 2560u);
    EXPECT_EQ (fresh.publishedPreset(), nullptr);

    // Once the map is filled, a single frame is enough to move the phase and write x.
    fresh.fillPresetMap();
    fresh.processFrame (nullptr, transport(), 256, 256, 0, probe.sampleRate(), chosen());
    EXPECT_NE (fresh.presets[0]->phase, 0.0);
    EXPECT_NE (get ("x"), 0.0f);
}

TEST_F (MotionState, TheProcessorWithoutAnEditorPublishesTheMapItself)
{
    // A processor built without an editor already has all 16 entries after prepareToPlay.
    EXPECT_TRUE (processor.motion->presetMapReady.load());
    EXPECT_EQ (processor.motion->presetMap.size(), 16u);
    step();
    EXPECT_NE (circle().phase, 0.0);
}

TEST_F (MotionState, PresetMapIsFilledOnceWithTheMenuTexts)
{
    auto& motion = *processor.motion;
    // A second fill leaves the sizes at 16, so filling twice adds no duplicates.
    motion.fillPresetMap();
    motion.fillPresetMap();
    ASSERT_EQ (motion.presetMap.size(), 16u);
    ASSERT_EQ (motion.presetNames.size(), 16u);
    EXPECT_EQ (motion.presetNames[0], "Circle Around Head");
    EXPECT_EQ (motion.presetNames[15], "Angle-pan R/R");
    // Map keys are the 1-based preset numbers: key 12 points at slot 11.
    EXPECT_EQ (motion.presetMap.at (12), motion.presets[11]);

    step();
    EXPECT_EQ (motion.publishedPreset(), motion.presets[0]);
}

TEST_F (MotionState, FreeRunningStepFollowsTheSampleClock)
{
    step();
    // The first frame adds 0.016 / 3, not one block's 256 / 48000 / 3; each later frame adds 256 /
    // 48000 / 3.
    EXPECT_NEAR (circle().phase, 0.016 / 3.0, 1e-9);
    step();
    EXPECT_NEAR (circle().phase, 0.016 / 3.0 + 256.0 / 48000.0 / 3.0, 1e-9);
    EXPECT_NEAR (256.0 / 48000.0 / 3.0, 0.00177778, 1e-8);

    // The written position is the circle's, through the -150..150 ranges.
    const auto expected = circle().getPosition (circle().phase, 12.0f, 18.0f, 0.5f);
    EXPECT_NEAR (get ("x"), expected.x, 1e-4f);
    EXPECT_NEAR (get ("z"), expected.y, 1e-4f);
}

TEST_F (MotionState, FlipReversesFromTheCurrentPhase)
{
    step();
    step();
    const double before = circle().phase;
    set ("motionFlip", 1.0f);
    step();
    // Flip runs backwards from where the phase already is: one step back, with no jump.
    EXPECT_NEAR (circle().phase, before - 256.0 / 48000.0 / 3.0, 1e-9);
}

TEST_F (MotionState, RunOffFreezesThePhaseAndWritesNothing)
{
    step();
    set ("motionRun", 0.0f);
    set ("x", 1.25f);
    const double frozen = circle().phase;
    for (int i = 0; i < 5; ++i)
        step();
    // With run off the phase stays frozen and x keeps the 1.25 set by hand, because nothing is
    // written.
    EXPECT_EQ (circle().phase, frozen);
    EXPECT_FLOAT_EQ (get ("x"), 1.25f);

    // The clock kept up meanwhile: resuming advances by one frame only.
    set ("motionRun", 1.0f);
    step();
    // Resuming advances by a single frame, so the time spent with run off is not made up.
    EXPECT_NEAR (circle().phase, frozen + 256.0 / 48000.0 / 3.0, 1e-9);
}

TEST_F (MotionState, PausedTabsLetTheClockRunOn)
{
    set ("motionSpeed", 4.0f);
    step();
    const double before = circle().phase;

    set ("spherical", 1.0f);
    // 48000 * 10 / 256 = 1875 frames, about ten seconds.
    const int tenSeconds = 48000 * 10 / 256;
    for (int i = 0; i < tenSeconds; ++i)
        step();
    EXPECT_EQ (circle().phase, before);

    set ("spherical", 0.0f);
    step();
    // Unlike run off, a pause makes up the lost time: 1876 frames × 256 / 48000 / 4 ≈ 2.501
    // cycles, hence the 2.5 check.
    EXPECT_NEAR (circle().phase - before, (tenSeconds + 1) * 256.0 / 48000.0 / 4.0, 1e-9);
    EXPECT_NEAR (circle().phase - before, 2.5, 0.01);
}

TEST_F (MotionState, WritesAreWrappedInGestures)
{
    GestureCounter counter;
    processor.addListener (&counter);
    step();
    step();
    processor.removeListener (&counter);
    // Two steps give two begin and end pairs on parameters 1 and 3, one pair for each write in
    // each frame.
    EXPECT_EQ (counter.begins[1], 2);
    EXPECT_EQ (counter.ends[1], 2);
    EXPECT_EQ (counter.begins[3], 2);
    EXPECT_EQ (counter.ends[3], 2);
    // fadeState stays at 2, so position writes request no rebuild.
    EXPECT_EQ (processor.fadeState.load(), 2); // x and z never ask for a rebuild
}

TEST_F (MotionState, TempoLockTakesThePhaseFromTheHostPosition)
{
    set ("motionSync", 1.0f);
    set ("motionBeatSpeed", 1.0f);
    FakePlayHead host;

    step (&host);
    // Beat speed 1 gives a 4-beat cycle with offset 2.99: (0 + 2.99) mod 4 / 4 = 0.7475, the
    // circle point checked in the path tests.
    EXPECT_NEAR (circle().phase, 0.7475, 1e-12);
    EXPECT_NEAR (get ("x"), -0.05498f, 1e-4f);
    EXPECT_NEAR (get ("z"), 3.49957f, 1e-4f);

    set ("motionFlip", 1.0f);
    step (&host);
    // Flipped, the offset is 0.98 and the phase runs negative: -(0 + 0.98) / 4 = -0.245.
    EXPECT_NEAR (circle().phase, -0.245, 1e-12);

    // The phase follows the sample that completed the frame: 120 bpm at
    // 48 kHz is 1/24000 quarter notes per sample.
    set ("motionFlip", 0.0f);
    host.ppq = 1.0;
    step (&host, 100);
    // 120 bpm is 2 beats per second, so 1 / 24000 quarter notes per sample at 48 kHz. Sample 100
    // is at 1 + 100 / 24000, and the offset 2.99 is added before the mod 4. The transport stores
    // that sum before the wrap.
    EXPECT_NEAR (circle().phase, std::fmod (1.0 + 2.99 + 100.0 / 24000.0, 4.0) / 4.0, 1e-9);
    EXPECT_NEAR (transport().ppqPerSample[100], 1.0 + 2.99 + 100.0 / 24000.0, 1e-12);

    // Across a loop the phase follows the host position back.
    host.ppq = 0.0;
    step (&host);
    // The phase is derived from the position, not accumulated, so moving back to 0 restores
    // 0.7475.
    EXPECT_NEAR (circle().phase, 0.7475, 1e-12);
}

TEST_F (MotionState, TempoLockCycleLengthsAndStoppedHost)
{
    set ("motionSync", 1.0f);
    FakePlayHead host;

    set ("motionBeatSpeed", 1.5f); // six beats, no offset
    host.ppq = 4.5;
    step (&host);
    // Beat speed 1.5 gives 6 beats with no offset: 4.5 / 6 = 0.75.
    EXPECT_NEAR (circle().phase, 0.75, 1e-12);

    host.playing = false;
    host.ppq = 1.0;
    step (&host);
    EXPECT_NEAR (circle().phase, 0.75, 1e-12); // holds while the host is stopped

    host.reportsPosition = false;
    step (&host);
    EXPECT_NEAR (circle().phase, 0.75, 1e-12);

    host.reportsPosition = true;
    host.playing = true;
    host.bpm = 0.0; // no tempo: the whole block shares one position
    host.ppq = 3.0;
    step (&host, 200);
    // With no tempo the position does not move across the block, so sample 200 still reads 3
    // beats: 3 / 6 = 0.5.
    EXPECT_NEAR (circle().phase, 0.5, 1e-12);
}

TEST (MotionCycle, BeatsAndOffsets)
{
    struct Case
    {
        float beatSpeed;
        int beats;
        double offset, flippedOffset;
    };
    // Quarter steps from 0.25 to 8 give beatSpeed × 4 beats. Values off that grid or outside the
    // range (1.1, 0, 9) fall back to 1 beat with that row's offsets. 1.25, 1.5 and 7.75 have no
    // offset in either direction. EXPECT_EQ makes every offset an exact double.
    const Case cases[] = {
        { 0.25f, 1, 0.75, 0.23 }, { 0.5f, 2, 1.5, 0.5 },   { 0.75f, 3, 2.25, 0.75 }, { 1.0f, 4, 2.99, 0.98 },
        { 2.0f, 8, 5.94, 2.0 },   { 3.0f, 12, 9.0, 3.0 },  { 4.0f, 16, 11.9, 4.0 },  { 5.0f, 20, 14.9, 5.0 },
        { 6.0f, 24, 17.96, 6.0 }, { 7.0f, 28, 21.0, 7.0 }, { 8.0f, 32, 23.99, 8.0 }, { 1.25f, 5, 0.0, 0.0 },
        { 1.5f, 6, 0.0, 0.0 },    { 7.75f, 31, 0.0, 0.0 }, { 1.1f, 1, 0.75, 0.23 },  { 0.0f, 1, 0.75, 0.23 },
        { 9.0f, 1, 0.75, 0.23 },
    };
    for (const auto& c : cases)
    {
        const int beats = motionProcessor::cycleBeats (c.beatSpeed);
        EXPECT_EQ (beats, c.beats) << c.beatSpeed;
        EXPECT_EQ (motionProcessor::cycleOffset (beats, false), c.offset) << c.beatSpeed;
        EXPECT_EQ (motionProcessor::cycleOffset (beats, true), c.flippedOffset) << c.beatSpeed;
    }
}
