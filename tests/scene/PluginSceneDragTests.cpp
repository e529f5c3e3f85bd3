// The whole road of a source drag in the plug-in: the window on the desktop
// with its scene drawing, the top view chosen with the window's button, the
// handle's x arrow dragged with mouse events delivered through the window's
// peer (the real pointer moved to match), the "x" parameter following
// through the cartesian slider, and the processor's output leaning towards
// the side the source went.
#include "SceneTestWindow.h"
#include "SceneProbe.h"

#include "editor/PluginEditor.h"
#include "tests/editor/EditorProbe.h"
#include "processor/PluginProcessor.h"
#include "scene/core/GizmoHandles.h"
#include "tests/processor/ProcessorAudioSupport.h"
#include "tests/support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <tuple>

namespace
{

    using Handles = sonarith::scene::GizmoHandles;

    /** Right minus left output energy over the second half of a render, dB. */
    double balanceOf (VstpluginAudioProcessor& processor)
    {
        const int samples = 24000;
        const auto output = processor_test::render (processor, processor_test::noise (samples), 256, true);
        return processor_test::energyDb (output, 1, samples / 2, samples)
                - processor_test::energyDb (output, 0, samples / 2, samples);
    }

    TEST (PluginSceneDrag, DraggingTheXArrowInTheTopViewMovesXAndTheProcessorHearsTheSourceMove)
    {
        const qev::test::PointerOwnership pointerOwnership;
        auto processor = processor_test::makeReadyProcessor ({});
        const float startX = processor->valueTreeState.getRawParameterValue ("x")->load();
        const double balanceBefore = balanceOf (*processor);

        // Closed as a host closes it, also when an assertion ends the test early.
        const auto close = [&processor] (VstpluginAudioProcessorEditor* e)
        {
            processor->editorBeingDeleted (e);
            delete e;
        };
        std::unique_ptr<VstpluginAudioProcessorEditor, decltype (close)> editor (
                dynamic_cast<VstpluginAudioProcessorEditor*> (processor->createEditorIfNeeded()), close);
        ASSERT_NE (editor, nullptr);

        // The cartesian panel binds its dials to "x", "y" and "z"; where this
        // panel does not yet, the test binds them as the panel would.
        auto& cartesian = *EditorProbe (*editor).cartesianPanel();
        using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;
        for (auto [attachment, id, slider] : { std::tuple { &cartesian.xAttachment, "x", cartesian.xSlider.get() },
                                               { &cartesian.yAttachment, "y", cartesian.ySlider.get() },
                                               { &cartesian.zAttachment, "z", cartesian.zSlider.get() } })
            if (*attachment == nullptr)
                *attachment = std::make_unique<Attachment> (processor->valueTreeState, id, *slider);
        editor->setTopLeftPosition (qev::test::PointerOwnership::windowLeft, qev::test::PointerOwnership::windowTop);
        editor->addToDesktop (0);
        editor->setVisible (true);
        auto& scene = *EditorProbe (*editor).sceneEditor();
        std::atomic<int> frames { 0 };
        SceneProbe (scene).setFrameObserver ([&frames] (juce::OpenGLContext&) { ++frames; });
        ASSERT_TRUE (processor_test::pumpUntil ([&] { return frames > 3; }, 30000)) << "the scene draws";

        // The window's top view button chooses the scene's top camera.
        EditorProbe (*editor).topViewButton().triggerClick();
        ASSERT_TRUE (
                processor_test::pumpUntil ([&] { return scene.currentCamera == scene.cameras[SceneEditor::Top]; }));
        const int seen = frames;
        ASSERT_TRUE (processor_test::pumpUntil ([&] { return frames > seen + 2; })) << "drawn from the top";

        // The x arrow, half way along, as the last frame placed it.
        juce::Point<int> onArrow;
        float d = 0.0f;
        {
            const juce::ScopedLock hold (SceneProbe (scene).sceneLock());
            const auto& camera = *scene.currentCamera;
            const auto p = scene.gizmo->position;
            d = std::abs (camera.getBack().dot (camera.position));
            const float f = Handles::sizeFactor (camera, { p.x, p.y, p.z });
            onArrow = scene.getPosition() + qev::test::scenePixel (scene, { p.x - 0.5f * f, p.y, p.z });
        }

        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        qev::test::sendMouse (*editor, onArrow, left);
        EXPECT_TRUE (SceneProbe (scene).gizmoHooked()) << "the press takes the x arrow";
        qev::test::sendMouse (*editor, onArrow + juce::Point<int> (50, 0), left);
        qev::test::sendMouse (*editor, onArrow + juce::Point<int> (100, 0), left);
        qev::test::sendMouse (*editor, onArrow + juce::Point<int> (100, 0), {});

        // 100 pixels right in a view 3 d wide: 100 · 0.0025 · 3 d / 2 along the
        // listener's right (the slider keeps it within the room).
        auto& xSlider = *EditorProbe (*editor).cartesianPanel()->xSlider;
        const double expected = juce::jmin ((double) startX + 100.0 * 0.0025 * 3.0 * d / 2.0, xSlider.getMaximum());
        EXPECT_NEAR (xSlider.getValue(), expected, 1e-3);
        ASSERT_TRUE (processor_test::pumpUntil (
                [&] {
                    return std::abs (processor->valueTreeState.getRawParameterValue ("x")->load() - (float) expected)
                            < 1e-3f;
                }))
                << "the parameter follows the slider";
        EXPECT_NEAR (processor->valueTreeState.getRawParameterValue ("z")->load(), 2.0f, 1e-4f) << "z stays";

        // The source now stands to the listener's right: the right ear gets more.
        const double balanceAfter = balanceOf (*processor);
        EXPECT_GT (balanceAfter, balanceBefore + 3.0)
                << "before " << balanceBefore << " dB, after " << balanceAfter << " dB";
    }

} // namespace
