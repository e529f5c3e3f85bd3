// The window's lifetime: the registry of live windows, two windows in one
// process, the order in which a window takes itself down, reactions that
// arrive late, and opening and closing while the audio runs.

#include "EditorProbe.h"
#include "EditorTestFixture.h"

#include "tests/processor/ProcessorAudioSupport.h"

#include <atomic>
#include <thread>

namespace
{
    using Editor = VstpluginAudioProcessorEditor;

    bool isRegistered (Editor* editor)
    {
        std::lock_guard<std::mutex> lock (EditorProbe::instancesMutex());
        return EditorProbe::instances().count (editor) != 0;
    }

    size_t registeredCount()
    {
        std::lock_guard<std::mutex> lock (EditorProbe::instancesMutex());
        return EditorProbe::instances().size();
    }

    class EditorLifetime : public qev::test::EditorFixture
    {
    };

    TEST_F (EditorLifetime, WithTwoWindowsOpenClosingOneLeavesTheOtherRegisteredAndUsable)
    {
        auto& first = open();
        waitForScene();

        auto secondProcessor = std::make_unique<VstpluginAudioProcessor>();
        std::unique_ptr<Editor> second (dynamic_cast<Editor*> (secondProcessor->createEditorIfNeeded()));
        ASSERT_NE (second, nullptr);
        EXPECT_TRUE (qev::test::pumpUntil (
                [&] { return EditorProbe (*second).sceneEditor()->getParentComponent() == second.get(); }));
        EXPECT_TRUE (isRegistered (&first));
        EXPECT_TRUE (isRegistered (second.get()));
        EXPECT_EQ (registeredCount(), 2u);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &EditorProbe (*second).modifiedLookAndFeel())
                << "the newest window's style is the process's default";

        secondProcessor->editorBeingDeleted (second.get());
        second.reset();
        secondProcessor.reset();
        EXPECT_TRUE (isRegistered (&first));
        EXPECT_EQ (registeredCount(), 1u);
        EXPECT_EQ (dynamic_cast<juce::Modified_LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
                << "the framework's own style takes over, not the older window's";

        // The remaining window still works: a tab, a view and the size switch.
        click (EditorProbe (first).hrtfTab());
        EXPECT_TRUE (EditorProbe (first).hrtfPanel()->isVisible());
        click (EditorProbe (first).topViewButton());
        EXPECT_EQ (EditorProbe (first).sceneEditor()->currentCamera,
                   EditorProbe (first).sceneEditor()->cameras[SceneEditor::Top]);
        click (EditorProbe (first).enlargeButton());
        EXPECT_EQ (first.getWidth(), qev::layout::highResolutionWindow.window.width);
        qev::test::saveScreenshot (snapshot(), "remaining-window");

        close();
        EXPECT_EQ (registeredCount(), 0u);
    }

    TEST_F (EditorLifetime, TheSceneGoesFirstWhenTheWindowCloses)
    {
        auto& e = open();
        waitForScene();

        // What the scene could still read at the moment it is destroyed.
        struct Witness : juce::ComponentListener
        {
            explicit Witness (Editor& w) : window (w) {}
            void componentBeingDeleted (juce::Component&) override
            {
                called = true;
                stillRegistered = isRegistered (&window);
                panelsAlive = EditorProbe (window).cartesianPanel() != nullptr
                        && EditorProbe (window).sizePanel() != nullptr
                        && EditorProbe (window).sphericalPanel() != nullptr
                        && EditorProbe (window).distanceScalerDial() != nullptr;
                attachmentsAlive = EditorProbe (window).distScalerAttachment() != nullptr;
                timerRunning = window.isTimerRunning();
            }
            Editor& window;
            bool called = false, stillRegistered = true, panelsAlive = false, attachmentsAlive = false,
                 timerRunning = true;
        } witness (e);
        EditorProbe (e).sceneEditor()->addComponentListener (&witness);

        close();
        ASSERT_TRUE (witness.called);
        EXPECT_FALSE (witness.stillRegistered);
        EXPECT_FALSE (witness.timerRunning);
        EXPECT_TRUE (witness.panelsAlive);
        EXPECT_TRUE (witness.attachmentsAlive);
    }

    TEST_F (EditorLifetime, AReactionArrivingAfterTheWindowClosedDoesNothing)
    {
        auto* e = &open();
        // Host changes of the source and the room post reactions to the
        // message thread; the window closes before they run.
        for (auto* id : { "x", "azimuth", "width", "left", "roomGain" })
            setParameter (id, processor->valueTreeState.getParameterRange (id).start);
        close();
        EXPECT_FALSE (isRegistered (e));
        // Whatever was on its way runs, and the timers tick a while; nothing
        // may reach the window (the sanitizers and assertion checks watch).
        EXPECT_TRUE (qev::test::deliverPosted());
        runProcessorPolls (5);
    }

    TEST_F (EditorLifetime, OpeningAndClosingTwentyTimesWhileTheAudioRunsWithMotionAndABoost)
    {
        // A state as a user leaves it: the motion tab with a running path
        // and a boost on. The audio thread writes "x" and "z" every frame;
        // each write posts a reaction to whatever window is open.
        processor = processor_test::makeReadyProcessor (
                { 44100.0, 256, false },
                [] (VstpluginAudioProcessor& p)
                {
                    const std::pair<const char*, float> saved[]
                            = { { "motion", 1.0f },     { "spherical", 0.0f },    { "cartesian", 0.0f },
                                { "motionRun", 1.0f },  { "motionPreset", 1.0f }, { "motionSpeed", 1.0f },
                                { "trebleBoost", 1.0f } };
                    for (const auto& [id, value] : saved)
                        processor_test::setValue (p, id, value);
                });

        std::atomic<bool> running { true };
        std::atomic<long> blocks { 0 };
        std::thread audio (
                [&]
                {
                    juce::AudioBuffer<float> block (2, 256);
                    juce::MidiBuffer midi;
                    juce::Random random (5);
                    while (running)
                    {
                        for (int channel = 0; channel < 2; ++channel)
                            for (int i = 0; i < block.getNumSamples(); ++i)
                                block.setSample (channel, i, 0.1f * (random.nextFloat() - 0.5f));
                        processor->processBlock (block, midi);
                        ++blocks;
                        std::this_thread::sleep_for (std::chrono::milliseconds (2));
                    }
                });

        const float startX = parameter ("x");
        juce::Random random (3);
        // Each window stays open for some audio blocks and each pause lasts
        // a few: the rounds vary as a host's do, and a busy machine cannot
        // make them empty.
        const auto runBlocks = [&] (int count)
        {
            const long until = blocks.load() + count;
            EXPECT_TRUE (qev::test::pumpUntil ([&] { return blocks.load() >= until; }));
        };
        for (int round = 0; round < 20; ++round)
        {
            auto& e = open();
            runBlocks (6 + random.nextInt (60));
            EXPECT_TRUE (EditorProbe (e).motionPanel()->isVisible());
            EXPECT_TRUE (isRegistered (&e));
            close();
            runBlocks (random.nextInt (12));
        }
        const float endX = parameter ("x");

        running = false;
        audio.join();
        EXPECT_TRUE (qev::test::deliverPosted());
        EXPECT_GT (blocks.load(), 100);
        EXPECT_NE (startX, endX) << "the path moved the source while the windows came and went";
        EXPECT_EQ (registeredCount(), 0u);
    }
}
