// Two plug-in instances in one process, each rebuilding its room again and
// again on the message thread while the other keeps processing on its own
// audio thread, as a host with several tracks does, and the host's thread
// resetting both meanwhile; a host restoring states
// on its own thread while the message thread writes values back; windows
// opening and closing while a motion path runs and a scene reads the paths;
// and one
// window on the desktop whose scene draws its frames on the OpenGL context's
// own thread while the path runs and the window is used. Run for a long time
// under ThreadSanitizer; SONARITH_STRESS_SECONDS sets the length. The windows
// need X: the program runs under Xvfb.
#include "ProcessorAudioSupport.h"
#include "ProcessorProbe.h"

#include "editor/PluginEditor.h"
#include "processor/ParameterIDs.h"
#include "tests/editor/EditorProbe.h"
#include "tests/scene/SceneProbe.h"
#include "tests/support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace processor_test;

namespace
{
    double stressSeconds()
    {
        if (const char* text = std::getenv ("SONARITH_STRESS_SECONDS"))
            return std::max (1.0, std::atof (text));
        return 10.0;
    }

    /** Processes blocks on a thread of its own, a little faster than real
        time, until told to stop; counts hand-overs and non-finite samples. */
    class AudioThread
    {
    public:
        explicit AudioThread (VstpluginAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}
        ~AudioThread() { stop(); }

        void stop()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }

        std::atomic<int> handOvers { 0 };
        std::atomic<int> nonFinite { 0 };
        std::atomic<long> blocks { 0 };

    private:
        void run()
        {
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            juce::Random random (11);
            const zqengine_config* lastRoom = nullptr;
            while (running)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        block.setSample (ch, i, 0.2f * (2.0f * random.nextFloat() - 1.0f));
                processor.processBlock (block, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        if (! std::isfinite (block.getSample (ch, i)))
                            ++nonFinite;
                const zqengine_config* room = ProcessorProbe (processor).active().roomConfig;
                if (room != lastRoom)
                {
                    lastRoom = room;
                    ++handOvers;
                }
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (1500));
            }
        }

        VstpluginAudioProcessor& processor;
        std::atomic<bool> running { true };
        std::thread thread;
    };
}

TEST (ProcessorConcurrency, TwoInstancesRebuildWhileTheOtherPlays)
{
    auto first = makeReadyProcessor ({});
    auto second = makeReadyProcessor ({}, [] (VstpluginAudioProcessor& p) { setValue (p, "standardQuality", 0.0f); });

    AudioThread firstAudio (*first), secondAudio (*second);

    // The host's own thread resets both now and then, as it does when it
    // stops processing while the audio threads still run (JUCE's VST3 layer
    // takes no lock for it).
    std::atomic<bool> resetting { true };
    std::thread host (
            [&]
            {
                while (resetting)
                {
                    first->reset();
                    second->reset();
                    std::this_thread::sleep_for (std::chrono::milliseconds (7));
                }
            });

    juce::MemoryBlock otherRoom;
    {
        VstpluginAudioProcessor other;
        setValue (other, "width", 9.0f);
        setValue (other, "floor", 0.2f);
        other.getStateInformation (otherRoom);
    }

    // Both instances hand a few rebuilt rooms over, however slowly a loaded
    // machine runs them (at most a minute more).
    const auto end = juce::Time::getMillisecondCounterHiRes() + stressSeconds() * 1000.0;
    const auto last = end + 60000.0;
    const auto enoughHandOvers = [&] { return firstAudio.handOvers.load() > 2 && secondAudio.handOvers.load() > 2; };
    int round = 0;
    while (juce::Time::getMillisecondCounterHiRes() < end
           || (! enoughHandOvers() && juce::Time::getMillisecondCounterHiRes() < last))
    {
        // The message thread: editor gestures, a preset load and parameter
        // changes that need a rebuild, alternating between the instances.
        auto& target = (round % 2 == 0) ? *first : *second;
        switch (round % 4)
        {
            case 0: setWithGesture (target, "width", 8.0f + (float) (round % 7)); break;
            case 1: setWithGesture (target, "standardQuality", (round / 4) % 2 == 0 ? 0.0f : 1.0f); break;
            case 2: target.setStateInformation (otherRoom.getData(), (int) otherRoom.getSize()); break;
            default: setValue (target, "x", (float) (round % 5) - 2.0f); break;
        }
        ++round;
        qev::test::runMessageLoop (150);
    }

    resetting = false;
    host.join();
    firstAudio.stop();
    secondAudio.stop();
    EXPECT_EQ (firstAudio.nonFinite.load(), 0);
    EXPECT_EQ (secondAudio.nonFinite.load(), 0);
    EXPECT_GT (firstAudio.handOvers.load(), 2);
    EXPECT_GT (secondAudio.handOvers.load(), 2);
    EXPECT_GT (firstAudio.blocks.load(), 100);
}

namespace
{
    /** Every parameter's value in its own units, in host order. */
    using Values = std::array<float, qev::ids::parameterCount>;

    Values parameterValues (VstpluginAudioProcessor& processor)
    {
        Values values {};
        for (int i = 0; i < qev::ids::parameterCount; ++i)
            values[(size_t) i] = processor.valueTreeState.getRawParameterValue (qev::ids::order[i])->load();
        return values;
    }

    /** "id got (want)" for each value that differs. */
    std::string differences (const Values& got, const Values& want)
    {
        std::string text;
        for (int i = 0; i < qev::ids::parameterCount; ++i)
            if (got[(size_t) i] != want[(size_t) i])
                text += std::string (qev::ids::order[i]) + " " + std::to_string (got[(size_t) i]) + " (want "
                        + std::to_string (want[(size_t) i]) + ") ";
        return text;
    }

    /** The values a fresh instance holds once it has restored the state. */
    Values restoredByAFreshInstance (const juce::MemoryBlock& state)
    {
        VstpluginAudioProcessor fresh;
        fresh.setStateInformation (state.getData(), (int) state.getSize());
        return parameterValues (fresh);
    }
}

TEST (ProcessorConcurrency, AHostRestoresOnItsOwnThreadWhileBlocksPlayAndTheMessageThreadWritesBack)
{
    // The host's thread changes the spherical set and the switches (which
    // the rules turn into x, y, z and bands at once, and the poller writes
    // on the message thread, window open or not), to the values the coming
    // state holds or to others, and restores the state while the audio
    // thread plays: right after the change, or once the poller has run once
    // or twice since.
    // Whatever the message thread was doing, once it has run after the
    // restore the parameters hold the state's values as a fresh instance
    // reads them, with the window closed and open.

    // Saved as a host saved them: coordinate sets that disagree, and bands
    // that are neither switch's curve.
    juce::MemoryBlock states[2];
    for (int s = 0; s < 2; ++s)
        states[s] = stateHolding ({ { "x", s == 0 ? 1.5f : -2.5f },
                                    { "y", s == 0 ? -2.0f : 1.0f },
                                    { "z", s == 0 ? 4.0f : 3.0f },
                                    { "azimuth", s == 0 ? -100.0f : 30.0f },
                                    { "trebleBoost", (float) s },
                                    { "bassBoost", 1.0f },
                                    { "eq_band_2", s == 0 ? 6.0f : -6.0f } });
    const Values wanted[2] = { restoredByAFreshInstance (states[0]), restoredByAFreshInstance (states[1]) };
    constexpr double waitLimitSeconds = 30.0;

    for (const bool windowOpen : { false, true })
    {
        SCOPED_TRACE (windowOpen ? "window open" : "window closed");
        auto processor = makeReadyProcessor ({});
        const auto close = [&processor] (VstpluginAudioProcessorEditor* e)
        {
            processor->editorBeingDeleted (e);
            delete e;
        };
        std::unique_ptr<VstpluginAudioProcessorEditor, decltype (close)> window (
                windowOpen ? dynamic_cast<VstpluginAudioProcessorEditor*> (processor->createEditorIfNeeded()) : nullptr,
                close);
        ASSERT_EQ (window != nullptr, windowOpen);
        AudioThread audio (*processor);
        const ProcessorProbe probe (*processor);

        // The host's thread asks for a check after each restore and waits
        // for it; the message thread checks once it has run after it.
        std::atomic<int> restores { 0 }, checked { 0 }, stalls { 0 };
        constexpr int minimumRestores = 11;
        std::atomic<bool> hostDone { false };
        std::thread host (
                [&]
                {
                    juce::Random random (5);
                    const auto end = juce::Time::getMillisecondCounterHiRes() + stressSeconds() * 500.0;
                    while (restores < minimumRestores || juce::Time::getMillisecondCounterHiRes() < end)
                    {
                        // Each value now and then the one the coming state
                        // holds: the restore leaves it as it is.
                        const auto& coming = wanted[restores % 2];
                        auto valueOrComing = [&] (const char* id, float value) {
                            setValue (*processor, id,
                                      random.nextBool() ? value : coming[(size_t) qev::ids::indexOf (id)]);
                        };
                        valueOrComing ("azimuth", random.nextFloat() * 360.0f - 180.0f);
                        valueOrComing ("trebleBoost", random.nextBool() ? 1.0f : 0.0f);
                        valueOrComing ("bassBoost", random.nextBool() ? 1.0f : 0.0f);
                        const auto polled = probe.polls() + (std::uint64_t) random.nextInt (3);
                        if (! qev::test::waitUntil ([&] { return probe.polls() >= polled; }, waitLimitSeconds))
                            break;

                        const auto& state = states[restores % 2];
                        processor->setStateInformation (state.getData(), (int) state.getSize());
                        const int round = ++restores;
                        if (! qev::test::waitUntil ([&] { return checked.load() == round; }, waitLimitSeconds))
                            break;
                    }
                    hostDone = true;
                });

        int mismatches = 0;
        std::string firstMismatch;
        while (! hostDone)
        {
            qev::test::runMessageLoopUntil ([&] { return hostDone || restores.load() != checked.load(); },
                                            (int) (waitLimitSeconds * 1000.0));
            const int round = restores.load();
            if (round == checked.load())
                continue;

            // Every write-back and reaction the restore, or a change before
            // it, may set off has come once the poller has run three more
            // times and the window has no reaction waiting.
            const auto until = probe.polls() + 3;
            if (! qev::test::runMessageLoopUntil (
                        [&] {
                            return probe.polls() >= until
                                    && (window == nullptr || ! EditorProbe (*window).reactionQueue().hasMarks());
                        },
                        (int) (waitLimitSeconds * 1000.0)))
                ++stalls;
            const auto got = differences (parameterValues (*processor), wanted[(round - 1) % 2]);
            if (! got.empty() && mismatches++ == 0)
                firstMismatch = "restore " + std::to_string (round) + ": " + got;
            checked = round;
        }
        host.join();
        audio.stop();

        EXPECT_GE (restores.load(), minimumRestores);
        EXPECT_EQ (checked.load(), restores.load()) << "the host's thread stopped waiting";
        EXPECT_EQ (stalls.load(), 0) << "the message thread did not come to rest";
        EXPECT_EQ (mismatches, 0) << "of " << restores.load() << " restores; the first: " << firstMismatch;
        EXPECT_EQ (audio.nonFinite.load(), 0);
    }
}

namespace
{
    /** Stands in for the scene's render thread: draws the path the motion
        state has published for its preset index, over and over, as each
        frame of the scene view does. */
    class PathReaderThread : private qev::MotionShapeRenderer
    {
    public:
        explicit PathReaderThread (motionProcessor& m) : motion (m), thread ([this] { run(); }) {}
        ~PathReaderThread() { stop(); }

        void stop()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }

        std::atomic<long> strips { 0 };

    private:
        void drawMotionShape (const std::vector<juce::Point<float>>& points) override
        {
            if (! points.empty())
                ++strips;
        }

        void run()
        {
            while (running)
            {
                if (auto path = motion.publishedPreset())
                    path->draw (this, motion.roomWidth.load(), motion.roomLength.load(), motion.scale.load());
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }

        motionProcessor& motion;
        std::atomic<bool> running { true };
        std::thread thread;
    };

    /** Everything the paths' map is made of; any write to it (an entry
        assigned again, a rehash) changes the record. */
    std::vector<std::uintptr_t> mapRecord (const motionProcessor& motion)
    {
        auto address = [] (const void* p) { return reinterpret_cast<std::uintptr_t> (p); };
        std::vector<std::uintptr_t> record { motion.presetMap.bucket_count() };
        for (const auto& entry : motion.presetMap)
        {
            record.push_back (address (&entry));
            record.push_back (address (entry.second.get()));
        }
        return record;
    }
}

namespace
{
    /** The motion tab saved with a running path: the audio thread moves the
        source every frame and each move posts a reaction to the open window. */
    std::unique_ptr<VstpluginAudioProcessor> makeProcessorRunningAPath()
    {
        return makeReadyProcessor ({ 44100.0, 256, false },
                                   [] (VstpluginAudioProcessor& p)
                                   {
                                       // clang-format off
            const std::pair<const char*, float> saved[] = { { "motion", 1.0f },       { "spherical", 0.0f },
                                                            { "cartesian", 0.0f },    { "motionRun", 1.0f },
                                                                                       // clang-format on
                                                                                       { "motionPreset", 1.0f },
                                                                                       { "motionSpeed", 1.0f } };
                                       for (const auto& [id, value] : saved)
                                           setValue (p, id, value);
                                   });
    }
}

TEST (ProcessorConcurrency, WindowsComeAndGoWhileAPathRunsAndTheSceneReadsThePaths)
{
    auto processor = makeProcessorRunningAPath();
    auto& motion = *processor->motion;
    ASSERT_TRUE (motion.presetMapReady.load());
    const auto publishedMap = mapRecord (motion);
    const auto publishedNames = motion.presetNames;
    const float startX = processor->valueTreeState.getRawParameterValue ("x")->load();

    AudioThread audio (*processor);
    PathReaderThread scene (motion);

    // Bounded: windows are slow to build under ThreadSanitizer.
    const auto end = juce::Time::getMillisecondCounterHiRes() + std::min (stressSeconds(), 20.0) * 1000.0;
    juce::Random random (17);
    int windows = 0;
    while (windows < 3 || juce::Time::getMillisecondCounterHiRes() < end)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (processor->createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<VstpluginAudioProcessorEditor*> (window.get()), nullptr);
        ++windows;
        qev::test::runMessageLoop (20 + random.nextInt (150));

        // The host automates the path while the window is open.
        setValue (*processor, "motionPreset", (float) (1 + random.nextInt (16)));
        qev::test::runMessageLoop (random.nextInt (40));

        processor->editorBeingDeleted (window.get());
        window.reset();
        qev::test::runMessageLoop (random.nextInt (30));
    }

    audio.stop();
    scene.stop();
    qev::test::runMessageLoop (50);
    ::testing::Test::RecordProperty ("windows", windows);

    EXPECT_EQ (mapRecord (motion), publishedMap) << "the published map was written to";
    EXPECT_EQ (motion.presetNames, publishedNames);
    EXPECT_EQ (audio.nonFinite.load(), 0);
    EXPECT_GT (audio.blocks.load(), 100);
    EXPECT_GT (scene.strips.load(), 0);
    EXPECT_NE (processor->valueTreeState.getRawParameterValue ("x")->load(), startX) << "the path moved the source";
    std::lock_guard<std::mutex> lock (EditorProbe::instancesMutex());
    EXPECT_TRUE (EditorProbe::instances().empty());
}

TEST (ProcessorConcurrency, AWindowOnTheDesktopDrawsTheSceneWhileAPathRunsAndTheWindowIsUsed)
{
    auto processor = makeProcessorRunningAPath();
    const float startX = processor->valueTreeState.getRawParameterValue ("x")->load();

    // Closed as a host closes it, also when a failed assertion ends the test early.
    std::atomic<long> frames { 0 };
    const auto close = [&processor] (VstpluginAudioProcessorEditor* e)
    {
        processor->editorBeingDeleted (e);
        delete e;
    };
    std::unique_ptr<VstpluginAudioProcessorEditor, decltype (close)> window (
            dynamic_cast<VstpluginAudioProcessorEditor*> (processor->createEditorIfNeeded()), close);
    ASSERT_NE (window, nullptr);
    ASSERT_NE (EditorProbe (*window).sceneEditor(), nullptr);
    auto& scene = *EditorProbe (*window).sceneEditor();
    SceneProbe (scene).setFrameObserver ([&frames] (juce::OpenGLContext&) { ++frames; });
    window->setTopLeftPosition (0, 0);
    window->addToDesktop (0);
    window->setVisible (true);

    AudioThread audio (*processor);
    ASSERT_TRUE (pumpUntil ([&] { return frames.load() > 3; }, 60000)) << "the scene draws its frames";

    // The frames draw the running path on this scene: the window shows the
    // motion tab with a path chosen.
    auto& panel = *EditorProbe (*window).motionPanel();
    EXPECT_EQ (SceneProbe (scene).motionPathScene(), &scene);
    EXPECT_FALSE (panel.manualPositionMode.load());
    EXPECT_GT (panel.chosenPresetId(), 0);
    EXPECT_GT (processor->motion->presetIndex.load(), 0);

    // The scene's own mouse events, where the pointer already is: a release
    // puts the pointer back where its press was, and nothing moves it.
    const auto sceneEvent = [&scene] (juce::ModifierKeys mods)
    {
        const auto here = scene.getLocalPoint (nullptr, juce::Desktop::getMousePosition()).toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), here, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &scene, &scene, now, here, now, 1, false);
    };

    // The message thread uses the window and the host automates the plug-in
    // while the frames draw and the audio thread moves the source.
    juce::Random random (23);
    using Action = std::function<void()>;
    const Action actions[] = {
        [&]
        {
            // The pointer over the scene, its hover pick, a press, a drag
            // and the release: picks on the frames' published views, the
            // camera and the handle changed under the scene lock. A drag's
            // release puts the display's pointer back: this program runs on
            // a screen of its own, and parks the pointer again after.
            const qev::test::PointerOwnership pointer;
            const auto left = sceneEvent (juce::ModifierKeys::leftButtonModifier);
            scene.mouseEnter (sceneEvent ({}));
            scene.mouseMove (sceneEvent ({}));
            for (int i = 0; i < 3; ++i)
            {
                scene.timerCallback();
                qev::test::runMessageLoop (15);
            }
            scene.mouseDown (left);
            scene.mouseDrag (left);
            scene.mouseUp (sceneEvent ({}));
            scene.mouseWheelMove (sceneEvent ({}), {});
            scene.mouseExit (sceneEvent ({}));
        },
        [&] { setValue (*processor, "motionPreset", (float) (1 + random.nextInt (16))); },
        [&] { EditorProbe (*window).zoomInButton().triggerClick(); },
        [&] { EditorProbe (*window).zoomOutButton().triggerClick(); },
        [&] { EditorProbe (*window).resetViewButton().triggerClick(); },
        [&] { setWithGesture (*processor, "width", 6.0f + (float) random.nextInt (6)); },
        [&]
        {
            // Away from the motion tab and back: the cameras change, the path stops drawing.
            EditorProbe (*window).cartesianTab().triggerClick();
            qev::test::runMessageLoop (60 + random.nextInt (100));
            EditorProbe (*window).motionTab().triggerClick();
        },
        [&]
        {
            (EditorProbe (*window).isHiRes() ? EditorProbe (*window).shrinkButton()
                                             : EditorProbe (*window).enlargeButton())
                    .triggerClick();
        },
    };

    const long framesBefore = frames.load();
    const auto end = juce::Time::getMillisecondCounterHiRes() + stressSeconds() * 1000.0;
    int round = 0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        actions[(size_t) random.nextInt ((int) std::size (actions))]();
        ++round;
        qev::test::runMessageLoop (40 + random.nextInt (160));
    }
    EditorProbe (*window).motionTab().triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return frames.load() > framesBefore + 3; }, 10000)) << "the frames went on";

    audio.stop();
    ::testing::Test::RecordProperty ("rounds", round);
    ::testing::Test::RecordProperty ("frames", (int) frames.load());

    EXPECT_EQ (audio.nonFinite.load(), 0);
    EXPECT_GT (audio.blocks.load(), 100);
    EXPECT_NE (processor->valueTreeState.getRawParameterValue ("x")->load(), startX) << "the path moved the source";
}
