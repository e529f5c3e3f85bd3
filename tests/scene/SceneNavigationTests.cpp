// The drag handle and the camera navigation in the live scene (Mesa llvmpipe
// under Xvfb): the handle's fade and colours at known pixels, picking and
// dragging the source with mouse events delivered through the window's peer
// while the real pointer is moved to match (the scene reads the pointer from
// the window system), turning and zooming the camera, the hover pick, and
// the faults around the drag: a handle left at the listener, handlers
// racing the render thread, a cleared view selector and a release without
// a captured press.
#include "SceneTestWindow.h"
#include "SceneProbe.h"

#include "scene/core/GizmoHandles.h"
#include "shared/Palette.h"
#include "tests/shared/ThreadSleeps.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{

    using qev::test::SceneTestWindow;
    namespace palette = qev::colours::gl;
    using Handles = sonarith::scene::GizmoHandles;
    using qev::test::PointerOwnership;
    using qev::test::scenePixel;

    /** Mouse events as the window system delivers them: the real pointer is
    moved first (the scene reads it), then the event goes through the peer. */
    struct Pointer
    {
        explicit Pointer (juce::Component& w) : window (w) {}

        juce::Point<int> screen (juce::Point<int> windowPosition) const
        {
            return window.localPointToGlobal (windowPosition);
        }

        void send (juce::Point<int> windowPosition, juce::ModifierKeys mods)
        {
            qev::test::sendMouse (window, windowPosition, mods);
        }

        /** An event that the message thread handles late: the real pointer
            has already gone on to `pointerNow` when the event, made where the
            pointer was, is handled. */
        void sendLate (juce::Point<int> windowPosition, juce::Point<int> pointerNow, juce::ModifierKeys mods)
        {
            qev::test::sendMouse (window, windowPosition, mods, pointerNow);
        }

        /** Press at from, move to each point of path, release at the last. */
        void drag (juce::Point<int> from, std::initializer_list<juce::Point<int>> path, juce::ModifierKeys buttons)
        {
            send (from, buttons);
            auto last = from;
            for (const auto p : path)
                send (last = p, buttons);
            send (last, {});
        }

        juce::Component& window;
    };

    const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

    juce::MouseEvent eventFor (juce::Component& component, juce::Point<float> position,
                               juce::ModifierKeys mods = leftButton)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 position,
                 mods,
                 1.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 &component,
                 &component,
                 juce::Time::getCurrentTime(),
                 position,
                 juce::Time::getCurrentTime(),
                 1,
                 false };
    }

    /** a blended over b with alpha (the handle's colours over the background). */
    juce::Colour over (juce::Colour a, float alpha, juce::Colour b)
    {
        const auto mix = [alpha] (int x, int y)
        { return (juce::uint8) juce::roundToInt (alpha * (float) x + (1.0f - alpha) * (float) y); };
        return juce::Colour (mix (a.getRed(), b.getRed()), mix (a.getGreen(), b.getGreen()),
                             mix (a.getBlue(), b.getBlue()));
    }

    class SceneNavigation : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The pointer is parked away from the window: it enters only when a
            // test says so.
            window = std::make_unique<SceneTestWindow>();
            window->setTopLeftPosition (PointerOwnership::windowLeft, PointerOwnership::windowTop);
            ASSERT_TRUE (window->waitForContext());
        }

        void TearDown() override
        {
            // Releases whatever a failed test left pressed.
            if (window != nullptr && window->getPeer() != nullptr)
                Pointer (*window).send ({ 5, 5 }, {});
            window.reset();
        }

        SceneEditor& scene() { return *window->scene; }
        SceneProbe probe() { return SceneProbe (scene()); }

        /** The scene lock's futex word: a juce::CriticalSection is a pthread
            mutex and nothing else. */
        const void* lockWord()
        {
            static_assert (sizeof (juce::CriticalSection) == sizeof (pthread_mutex_t));
            return &probe().sceneLock();
        }

        /** How far the current camera has turned about +y since start, radians
        (positive to the left). */
        float yawSince (const Camera& start)
        {
            const juce::ScopedLock hold (probe().sceneLock());
            const auto forward = scene().currentCamera->getForward(), before = start.getForward();
            return std::atan2 (forward.x, forward.z) - std::atan2 (before.x, before.z);
        }

        /** The perspective view with the source off to the side (away from
        the view's lower left), drawn once; the camera as it starts. */
        Camera perspectiveWithTheSourceAside()
        {
            scene().setCurrentCamera (SceneEditor::Perspective);
            window->setSource (1.5f, 0.0f, 1.5f);
            window->nextFrame();
            return currentCamera();
        }

        /** The current camera as it is now. */
        Camera currentCamera()
        {
            const juce::ScopedLock hold (probe().sceneLock());
            return *scene().currentCamera;
        }

        /** The scene in the top view of the 4 x 5 x 3 room with the source at
        (x, y, z), the handle shown at full opacity. */
        juce::Image topViewWithHandle (float x, float y, float z)
        {
            window->setRoom (4.0f, 5.0f, 3.0f);
            window->setSource (x, y, z);
            scene().setCurrentCamera (SceneEditor::Top);
            scene().mouseEnter (eventFor (scene(), { 10.0f, 10.0f }));
            EXPECT_TRUE (waitForTheFade()) << "the handle fades in";
            return window->nextFrame();
        }

        /** Until the handle's fade has reached its target in the frames
            (its 0.15 s counted in frames' time), at most 30 s. */
        bool waitForTheFade()
        {
            return qev::test::runMessageLoopUntil (
                    [this]
                    {
                        const juce::ScopedLock hold (probe().sceneLock());
                        return scene().gizmo != nullptr && scene().gizmo->opacity == scene().gizmo->targetOpacity;
                    },
                    30000);
        }

        /** A window point over a scene point. */
        juce::Point<int> windowPixel (juce::Vector3D<float> p)
        {
            return scenePixel (scene(), p) + juce::Point<int> (0, SceneTestWindow::stripHeight);
        }

        qev::test::PointerOwnership pointerOwnership;
        std::unique_ptr<SceneTestWindow> window;
    };

    //==============================================================================
    TEST_F (SceneNavigation, TheHandleFadesInWithThePointerAndDrawsItsArrowsAndPlaneInTheTopView)
    {
        window->setSource (0.0f, 0.0f, 1.5f);
        scene().setCurrentCamera (SceneEditor::Top);
        const auto hidden = window->nextFrame();
        {
            const juce::ScopedLock hold (probe().sceneLock());
            EXPECT_EQ (scene().gizmo->opacity, 0.0f) << "the pointer is not over the scene";
        }

        const auto frame = topViewWithHandle (0.0f, 0.0f, 1.5f);
        qev::test::saveScreenshot (frame, "top-view-handle");
        {
            const juce::ScopedLock hold (probe().sceneLock());
            EXPECT_TRUE (scene().gizmo->shown);
            EXPECT_EQ (scene().gizmo->opacity, 1.0f) << "full once the fade is through";
        }

        // In the top view (f = 1.8333 / 1.5) the x arrow runs to the screen's
        // right from the source, the z arrow up; the x-z square lies to the
        // upper right, the other two squares are edge-on.
        const float f = 5.5f / 3.0f / 1.5f;
        const auto xShaft = scenePixel (scene(), { -0.4f * f, 0.0f, 1.5f });
        const auto zShaft = scenePixel (scene(), { 0.0f, 0.0f, 1.5f + 0.4f * f });
        const auto square = scenePixel (scene(), { -0.11f * f, 0.0f, 1.5f + 0.11f * f });
        EXPECT_TRUE (qev::test::pixelNearAround (frame, xShaft.x, xShaft.y, palette::xArrow, 16)) << "x arrow";
        EXPECT_TRUE (qev::test::pixelNearAround (frame, zShaft.x, zShaft.y, palette::zArrow, 16)) << "z arrow";
        EXPECT_FALSE (qev::test::pixelNearAround (hidden, xShaft.x, xShaft.y, palette::xArrow, 16))
                << "not while hidden";
        // The translucent square over the background (and the dim grid).
        EXPECT_TRUE (qev::test::pixelNear (
                frame, square.x, square.y,
                over (palette::xzPlane, palette::xzPlane.getFloatAlpha(), palette::background), 12))
                << "x-z square";

        // The pointer leaves: the handle fades out again.
        scene().mouseExit (eventFor (scene(), { 10.0f, 10.0f }));
        EXPECT_TRUE (waitForTheFade()) << "the handle fades out";
        {
            const juce::ScopedLock hold (probe().sceneLock());
            EXPECT_EQ (scene().gizmo->opacity, 0.0f);
        }
        const auto gone = window->nextFrame();
        EXPECT_FALSE (qev::test::pixelNearAround (gone, xShaft.x, xShaft.y, palette::xArrow, 16));
    }

    TEST_F (SceneNavigation, DraggingTheXArrowInTheTopViewMovesTheSourceAlongXOnly)
    {
        topViewWithHandle (0.0f, 0.0f, 1.5f);
        const float f = 5.5f / 3.0f / 1.5f;
        const auto onArrow = windowPixel ({ -0.5f * f, 0.0f, 1.5f });
        Pointer pointer (*window);

        // The hover pick lights the arrow under the pointer.
        pointer.send (onArrow, {});
        scene().mouseEnter (
                eventFor (scene(), (onArrow - juce::Point<int> (0, SceneTestWindow::stripHeight)).toFloat()));
        EXPECT_TRUE (
                qev::test::runMessageLoopUntil ([this] { return probe().hoveredHandle() == Handles::xArrow; }, 30000))
                << "the hover timer picks the arrow";
        window->nextFrame(); // the frame after the pick marks the handle
        {
            const juce::ScopedLock hold (probe().sceneLock());
            EXPECT_TRUE (scene().gizmo->isHovered());
            EXPECT_TRUE (scene().gizmo->handles.records[Handles::xArrow].hovered);
        }

        // Press on the arrow: it is hooked, drawn in its hooked colour.
        pointer.send (onArrow, leftButton);
        {
            const juce::ScopedLock hold (probe().sceneLock());
            EXPECT_TRUE (probe().gizmoHooked());
            EXPECT_TRUE (scene().gizmo->handles.hookedX);
            EXPECT_FALSE (scene().gizmo->handles.hookedY || scene().gizmo->handles.hookedZ);
            EXPECT_FALSE (probe().cameraDragActive());
            EXPECT_TRUE (probe().sourceControlActive());
        }
        const auto held = window->nextFrame();
        qev::test::saveScreenshot (held, "top-view-x-arrow-hooked");
        const auto shaft = scenePixel (scene(), { -0.3f * f, 0.0f, 1.5f });
        // Seen from above, the shaft's top and bottom faces both blend in.
        const auto hooked = palette::xArrowHooked;
        EXPECT_TRUE (qev::test::pixelNearAround (
                held, shaft.x, shaft.y,
                over (hooked, hooked.getFloatAlpha(), over (hooked, hooked.getFloatAlpha(), palette::background)), 12))
                << "hooked colour";

        // 100 pixels to the right and a little up: one unit of the view is
        // 2 / 5.5 of its normalised width, so x moves 100 · 0.0025 · 5.5 / 2;
        // the travel across the axis changes nothing.
        pointer.send (onArrow + juce::Point<int> (60, -3), leftButton);
        pointer.send (onArrow + juce::Point<int> (100, -7), leftButton);
        const double moved = 100.0 * 0.0025 * 5.5 / 2.0;
        EXPECT_NEAR (window->x.getValue(), moved, 1e-4) << "the listener's right is the top view's right";
        EXPECT_NEAR (window->y.getValue(), 0.0, 1e-6);
        EXPECT_NEAR (window->z.getValue(), 1.5, 1e-5);

        // Released: the handle lets go and the pointer is shown where it was
        // last seen inside the view.
        pointer.send (onArrow + juce::Point<int> (100, -7), {});
        {
            const juce::ScopedLock hold (probe().sceneLock());
            EXPECT_FALSE (probe().gizmoHooked());
            EXPECT_FALSE (scene().gizmo->isHooked());
            EXPECT_FALSE (probe().sourceControlActive());
        }
        EXPECT_EQ (juce::Desktop::getMousePosition(), pointer.screen (onArrow + juce::Point<int> (100, -7)));

        // The next frame puts the handle at the slider's position again.
        window->nextFrame();
        const juce::ScopedLock hold (probe().sceneLock());
        EXPECT_NEAR (scene().gizmo->position.x, (float) -moved, 1e-4f);
    }

    TEST_F (SceneNavigation, EveryPixelOfADragMovesTheSourceHoweverLateThePressIsHandled)
    {
        // The perspective view from behind the listener; the source 1.5 m
        // ahead, its x arrow pointing to the screen's right. A travel along
        // the arrow's image moves the source 0.0115 m a pixel.
        scene().setCurrentCamera (SceneEditor::Perspective);
        scene().resetCameraPosition (SceneEditor::Perspective);
        Pointer pointer (*window);

        struct Case
        {
            const char* name;
            bool pressHandledAfterFirstMove; // the pointer has moved on when the press is handled
            int framesBeforeMove;            // frames drawn between the press and the first move
            int steps;                       // equal steps of the whole travel
            float travel;
        };
        const Case cases[] = {
            { "the move a frame after the press, the press handled a frame late", true, 1, 1, 100.0f },
            { "the move 30 frames (about 1 s) after the press", false, 30, 1, 100.0f },
            { "six 10-pixel steps, the press handled after the first", true, 0, 6, 60.0f },
            { "six 10-pixel steps in time", false, 0, 6, 60.0f },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            window->setSource (0.0f, 0.0f, 1.5f);
            window->nextFrame();
            window->nextFrame();

            juce::Point<int> onArrow;
            juce::Point<float> along; // unit direction of the x arrow's image, screen pixels
            {
                const juce::ScopedLock hold (probe().sceneLock());
                const auto& camera = *scene().currentCamera;
                const auto p = scene().gizmo->position;
                const float f = Handles::sizeFactor (camera, { p.x, p.y, p.z });
                const auto start = Handles::onScreen (camera, { p.x, p.y, p.z });
                const auto end = Handles::onScreen (camera, { p.x - 1.0f, p.y, p.z });
                along = juce::Point<float> (end.x - start.x, start.y - end.y);
                along /= along.getDistanceFromOrigin();
                onArrow = scenePixel (scene(), { p.x - 0.5f * f, p.y, p.z });
            }
            onArrow += juce::Point<int> (0, SceneTestWindow::stripHeight);
            ASSERT_GT (along.x, 0.9f) << "the x arrow points to the right";

            // Whole pixels along the image; the rule counts the travel's share
            // along it.
            std::vector<juce::Point<int>> path;
            for (int k = 1; k <= c.steps; ++k)
                path.push_back (onArrow + (along * (c.travel * (float) k / (float) c.steps)).roundToInt());
            const auto travelled = path.back() - onArrow;
            const double expected = 0.0115 * (travelled.x * along.x + travelled.y * along.y);
            EXPECT_NEAR (expected, 0.0115 * c.travel, 0.01);

            if (c.pressHandledAfterFirstMove)
                pointer.sendLate (onArrow, path.front(), leftButton);
            else
                pointer.send (onArrow, leftButton);
            ASSERT_TRUE (probe().gizmoHooked()) << "the press takes the x arrow";
            if (c.framesBeforeMove > 0)
            {
                ASSERT_TRUE (window->waitForFrames (c.framesBeforeMove));
            }
            for (const auto& point : path)
                pointer.send (point, leftButton);
            pointer.send (path.back(), {});

            EXPECT_NEAR (window->x.getValue(), expected, 2e-3);
            EXPECT_NEAR (window->y.getValue(), 0.0, 1e-6);
            EXPECT_NEAR (window->z.getValue(), 1.5, 1e-4);
        }
    }

    TEST_F (SceneNavigation, ACameraDragPressedLateTurnsByTheWholeTravelAndPutsThePointerBackWhereItWasPressed)
    {
        const Camera start = perspectiveWithTheSourceAside();
        Pointer pointer (*window);
        const juce::Point<int> from { 60, 500 }, to = from + juce::Point<int> (100, 0);

        // The pointer is already 100 pixels on when the press is handled.
        pointer.sendLate (from, to, leftButton);
        EXPECT_TRUE (probe().cameraDragActive());
        pointer.send (to, leftButton);
        EXPECT_NEAR (yawSince (start), -20.0f * 0.017453292f, 1e-4f) << "20 degrees to the right";
        pointer.send (to, {});
        EXPECT_EQ (juce::Desktop::getMousePosition(), pointer.screen (from));
    }

    TEST_F (SceneNavigation, NoMessageThreadHandlerWaitsForTheFrames)
    {
        // Each handler runs a dozen times while the render thread is held at
        // the end of a frame (drawn, not yet shown): a handler that waited
        // for that frame to end, for the next one, or for a lock the frame
        // still held would not return until the hold gave way by itself.
        // The scene lock is free there. (A change of the scene's size is
        // left out: the framework moves the GL window holding the display's
        // lock, which it also holds through every buffer swap.)
        const juce::MouseEvent inScene = eventFor (scene(), { 275.0f, 275.0f });
        const juce::MouseEvent onWindow = eventFor (*window, { 40.0f, 20.0f }); // the head toggle's area
        const juce::MouseEvent onSlider = eventFor (window->x, { 10.0f, 10.0f });
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 0.01f;
        const auto endDrag = [&] { scene().mouseUp (inScene); };
        const struct
        {
            const char* name;
            std::function<void()> handler, after;
        } cases[] = {
            { "press in the scene", [&] { scene().mouseDown (inScene); }, endDrag },
            { "drag in the scene", [&] { scene().mouseDrag (inScene); }, {} },
            { "release in the scene", [&] { scene().mouseUp (inScene); }, {} },
            { "enter", [&] { scene().mouseEnter (inScene); }, {} },
            { "exit", [&] { scene().mouseExit (inScene); }, {} },
            { "wheel", [&] { scene().mouseWheelMove (inScene, wheel); }, {} },
            { "hover pick", [&] { scene().timerCallback(); }, {} },
            { "view selector",
              [&] {
                  probe().viewSelector().setSelectedId (probe().viewSelector().getSelectedId() % 4 + 1,
                                                        juce::sendNotificationSync);
              },
              {} },
            { "zoom in", [&] { scene().zoomIn(); }, {} },
            { "zoom out", [&] { scene().zoomOut(); }, {} },
            { "reset", [&] { scene().resetCameraPosition (SceneEditor::Side); }, {} },
            { "view button", [&] { scene().setCurrentCamera (SceneEditor::Front); }, {} },
            { "layout", [&] { scene().resized(); }, {} },
            { "press on the window", [&] { scene().mouseDown (onWindow); }, {} },
            { "press on a position slider", [&] { scene().mouseDown (onSlider); }, {} },
            { "release on a position slider", [&] { scene().mouseUp (onSlider); }, {} },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            for (int i = 0; i < 12; ++i)
            {
                ASSERT_TRUE (window->holdFrames()) << "a frame ends";
                const bool lockFree = probe().sceneLock().tryEnter();
                if (lockFree)
                    probe().sceneLock().exit();
                EXPECT_TRUE (lockFree) << "the frame holds no scene lock at its end";
                c.handler();
                if (c.after)
                    c.after();
                ASSERT_TRUE (window->releaseFrames()) << "the handler waited for the frame";
            }
        }
        EXPECT_GT (window->nextFrame().getWidth(), 0) << "frames go on";
    }

    TEST_F (SceneNavigation, AHandleDraggedToTheListenerWritesNothingRatherThanNaN)
    {
        // The source at the listener: a drag across the x arrow leaves the
        // handle at (0, 0, 0), which has no direction to push out along.
        topViewWithHandle (0.0f, 0.0f, 0.0f);
        const float f = 5.5f / 3.0f / 1.5f;
        const auto onArrow = windowPixel ({ -0.5f * f, 0.0f, 0.0f });
        window->x.setValue (0.0, juce::dontSendNotification);
        Pointer pointer (*window);
        pointer.send (onArrow, leftButton);
        ASSERT_TRUE (probe().gizmoHooked());
        pointer.send (onArrow + juce::Point<int> (0, -40), leftButton);
        pointer.send (onArrow + juce::Point<int> (0, 40), {});
        for (auto* slider : { &window->x, &window->y, &window->z })
        {
            EXPECT_TRUE (std::isfinite (slider->getValue()));
            EXPECT_EQ (slider->getValue(), 0.0);
        }
    }

    TEST_F (SceneNavigation, ALeftDragTurnsThePerspectiveViewAndThePointerComesBackWhereItWasPressed)
    {
        const Camera start = perspectiveWithTheSourceAside();
        // Far from the handle: a camera drag; 100 pixels right, in two steps.
        Pointer pointer (*window);
        const juce::Point<int> from { 60, 500 };
        pointer.send (from, leftButton);
        EXPECT_TRUE (probe().cameraDragActive());
        pointer.send (from + juce::Point<int> (40, 0), leftButton);
        pointer.send (from + juce::Point<int> (100, 0), leftButton);
        EXPECT_NEAR (yawSince (start), -20.0f * 0.017453292f, 1e-4f) << "20 degrees to the right";
        {
            const juce::ScopedLock hold (probe().sceneLock());
            EXPECT_TRUE (scene().gizmo->targetOpacity == 0.4f) << "the handle dims while the camera moves";
        }
        pointer.send (from + juce::Point<int> (100, 0), {});
        EXPECT_EQ (juce::Desktop::getMousePosition(), pointer.screen (from));
        EXPECT_FALSE (probe().cameraDragActive());

        // With Alt the camera goes 20 degrees round the origin instead, at the
        // same height and distance, and keeps looking at it.
        scene().resetCameraPosition (SceneEditor::Perspective);
        const Camera reset = currentCamera();
        const juce::ModifierKeys leftWithAlt (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
        pointer.send (from, leftWithAlt);
        // The window system reports each move of the pointer too, without Alt
        // (no key is really held), and a step without Alt turns instead: the
        // camera is read before that report is handled.
        qev::test::sendMouse (*window, from + juce::Point<int> (100, 0), leftWithAlt, {}, false);
        const Camera orbited = currentCamera();
        pointer.send (from + juce::Point<int> (100, 0), {});
        const auto p = orbited.position, q = reset.position;
        EXPECT_NEAR (std::fabs (std::atan2 (p.x, p.z) - std::atan2 (q.x, q.z)), 20.0f * 0.017453292f, 1e-4f);
        EXPECT_NEAR (p.y, q.y, 1e-5f);
        EXPECT_NEAR (p.length(), q.length(), 1e-5f);
        EXPECT_NEAR ((orbited.getForward() + p * (1.0f / p.length())).length(), 0.0f, 1e-5f) << "looks at the origin";
    }

    TEST_F (SceneNavigation, PastTheEdgeOfTheViewTheTurnGoesOnWithoutAJump)
    {
        scene().setCurrentCamera (SceneEditor::Perspective);
        window->nextFrame();
        const Camera start = currentCamera();
        Pointer pointer (*window);
        const juce::Point<int> from { 450, 300 };
        pointer.send (from, leftButton);
        // 120 pixels right leaves the 550-pixel view: the pointer jumps back to
        // where the drag began and its travel is kept.
        pointer.send (from + juce::Point<int> (120, 0), leftButton);
        EXPECT_EQ (juce::Desktop::getMousePosition(), pointer.screen (from));
        EXPECT_TRUE (probe().dragState().pointerWarped);
        pointer.send (from + juce::Point<int> (30, 0), leftButton);
        EXPECT_NEAR (yawSince (start), -150.0f * 0.2f * 0.017453292f, 1e-4f);
        pointer.send (from + juce::Point<int> (30, 0), {});
    }

    TEST_F (SceneNavigation, OneWheelEventMovesThePerspectiveCameraTwiceItsStep)
    {
        scene().setCurrentCamera (SceneEditor::Perspective);
        window->nextFrame();
        const Camera start = currentCamera();
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 0.25f;
        Pointer pointer (*window);
        pointer.send ({ 275, 300 }, {});
        window->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, { 275.0f, 300.0f },
                                             juce::Time::currentTimeMillis(), wheel);
        qev::test::deliverPostedMessages();
        const juce::ScopedLock hold (probe().sceneLock());
        // Once as the scene's own event, once as a global listener's.
        const auto moved = scene().currentCamera->position - start.position;
        EXPECT_NEAR (moved.length(), 0.5f, 1e-5f);
        EXPECT_GT (moved.dot (start.getForward()), 0.49f);
    }

    TEST_F (SceneNavigation, HandlersThatChangeTheCamerasOrTheHandleHoldTheSceneLockAndTheHoverPickTakesNone)
    {
        // While another thread holds the scene lock (as a frame does while it
        // sets itself up, or a context being made that replaces the handle),
        // none of the handlers that read or change the cameras or the handle
        // may run; the hover pick reads the last frame's published view and
        // runs at once.
        const juce::MouseEvent inScene = eventFor (scene(), { 275.0f, 275.0f });
        const auto press = [&] { scene().mouseDown (inScene); };
        const struct
        {
            const char* name;
            std::function<void()> before, handler;
            bool waits;
        } cases[] = {
            { "mouseDown", {}, press, true },
            { "mouseUp", press, [&] { scene().mouseUp (inScene); }, true },
            { "mouseDrag", press, [&] { scene().mouseDrag (inScene); }, true },
            { "mouseEnter", {}, [&] { scene().mouseEnter (inScene); }, true },
            { "mouseExit", {}, [&] { scene().mouseExit (inScene); }, true },
            { "mouseWheelMove", {}, [&] { scene().mouseWheelMove (inScene, {}); }, true },
            { "hover timer", {}, [&] { scene().timerCallback(); }, false },
            { "view selector",
              {},
              [&] { probe().viewSelector().setSelectedId (2, juce::sendNotificationSync); },
              true },
            { "zoom in", {}, [&] { scene().zoomIn(); }, true },
            { "zoom out", {}, [&] { scene().zoomOut(); }, true },
            { "reset", {}, [&] { scene().resetCameraPosition (SceneEditor::Side); }, true },
            { "view button", {}, [&] { scene().setCurrentCamera (SceneEditor::Front); }, true },
        };
        const auto messageThread = qev::test::kernelThreadId();
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            if (c.before)
                c.before();

            // The lock is held until the handler has returned or sleeps on
            // the lock (at most 30 s).
            std::atomic<bool> locked { false }, handled { false };
            bool handledWhileHeld = false, waitedForTheLock = false;
            std::thread holder (
                    [&]
                    {
                        const juce::ScopedLock hold (probe().sceneLock());
                        locked = true;
                        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);
                        while (! (handledWhileHeld = handled.load())
                               && ! (waitedForTheLock = qev::test::sleepsOn (messageThread, lockWord()))
                               && std::chrono::steady_clock::now() < end)
                            std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    });
            while (! locked)
                std::this_thread::yield();
            c.handler();
            handled = true;
            holder.join();
            EXPECT_EQ (waitedForTheLock, c.waits) << "the handler waited for the scene lock";
            EXPECT_EQ (handledWhileHeld, ! c.waits) << "the handler returned while the lock was held";
            scene().mouseUp (inScene); // ends any drag the press began
        }
    }

    TEST_F (SceneNavigation, AClearedOrForeignViewSelectorIdKeepsTheCameraAndFramesGoOn)
    {
        probe().viewSelector().setSelectedId (3, juce::sendNotificationSync);
        ASSERT_EQ (scene().currentCamera, scene().cameras[SceneEditor::Front]);
        probe().viewSelector().addItem ("Elsewhere", 5);

        const struct
        {
            const char* name;
            std::function<void()> select;
        } cases[] = {
            { "cleared", [&] { probe().viewSelector().setSelectedId (0, juce::sendNotificationSync); } },
            { "an id it does not offer",
              [&] { probe().viewSelector().setSelectedId (5, juce::sendNotificationSync); } },
        };
        for (const auto& c : cases)
        {
            c.select();
            EXPECT_EQ (scene().currentCamera, scene().cameras[SceneEditor::Front]) << c.name;
            EXPECT_EQ (scene().gizmo->camera, scene().cameras[SceneEditor::Front]) << c.name;
            const int before = window->framesEnded();
            EXPECT_TRUE (window->nextFrame().isValid()) << c.name;
            EXPECT_GT (window->framesEnded(), before) << c.name;
        }
    }

    TEST_F (SceneNavigation, AReleaseMovesThePointerOnlyAfterAPressThatCapturedTheDrag)
    {
        Pointer pointer (*window);
        const juce::Point<int> somewhere { 100, 300 }, elsewhere { 300, 200 };

        // A press on the window's strip is not the scene's: its release leaves
        // the pointer where it is.
        pointer.send ({ 20, 20 }, leftButton);
        juce::Desktop::setMousePosition (pointer.screen (elsewhere));
        scene().mouseUp (eventFor (scene(), elsewhere.toFloat()));
        EXPECT_EQ (juce::Desktop::getMousePosition(), pointer.screen (elsewhere));
        pointer.send ({ 20, 20 }, {});

        // A scene with no handle yet (no context) ignores the press; its
        // release leaves the pointer alone too, rather than sending it to a
        // stale or zero position.
        juce::Slider w, l, h;
        for (auto* s : { &w, &l, &h })
        {
            s->setRange (0, 100, 0);
            s->setValue (4.0);
        }
        SceneBindings b;
        b.roomWidthSlider = &w;
        b.roomLengthSlider = &l;
        b.roomHeightSlider = &h;
        SceneEditor unshown (b);
        unshown.setBounds (0, 0, 200, 200);
        juce::Desktop::setMousePosition (pointer.screen (somewhere));
        unshown.mouseDown (eventFor (unshown, { 50.0f, 50.0f }));
        EXPECT_FALSE (SceneProbe (unshown).dragState().captured);
        juce::Desktop::setMousePosition (pointer.screen (elsewhere));
        unshown.mouseUp (eventFor (unshown, { 50.0f, 50.0f }));
        EXPECT_EQ (juce::Desktop::getMousePosition(), pointer.screen (elsewhere));

        // A press that captured a camera drag: the release puts the pointer
        // back where the press was, once.
        pointer.send (somewhere, leftButton);
        juce::Desktop::setMousePosition (pointer.screen (elsewhere));
        pointer.send (elsewhere, {});
        EXPECT_EQ (juce::Desktop::getMousePosition(), pointer.screen (somewhere));
        EXPECT_FALSE (probe().dragState().captured);
        juce::Desktop::setMousePosition (pointer.screen (elsewhere));
        scene().mouseUp (eventFor (scene(), elsewhere.toFloat()));
        EXPECT_EQ (juce::Desktop::getMousePosition(), pointer.screen (elsewhere)) << "a second release does not warp";
    }

    TEST_F (SceneNavigation, PressesWithAModifierOrAnotherButtonNeverHookTheHandle)
    {
        topViewWithHandle (0.0f, 0.0f, 1.5f);
        const float f = 5.5f / 3.0f / 1.5f;
        const auto onArrow = windowPixel ({ -0.5f * f, 0.0f, 1.5f });
        Pointer pointer (*window);
        const struct
        {
            const char* name;
            juce::ModifierKeys mods;
        } cases[] = {
            { "shift",
              juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier) },
            { "ctrl", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) },
            { "alt", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier) },
            { "right button", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) },
            { "middle button", juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier) },
        };
        for (const auto& c : cases)
        {
            pointer.send (onArrow, c.mods);
            EXPECT_FALSE (probe().gizmoHooked()) << c.name;
            EXPECT_TRUE (probe().cameraDragActive()) << c.name;
            pointer.send (onArrow, {});
        }

        // In the motion tab every press is a camera drag.
        window->motionPanel.exists = true;
        window->motionPanel.manualPositionMode = false;
        pointer.send (onArrow, leftButton);
        EXPECT_FALSE (probe().gizmoHooked());
        EXPECT_TRUE (probe().cameraDragActive());
        pointer.send (onArrow, {});
    }

    TEST_F (SceneNavigation, AMiddleDragPansTheTopViewWithThePointer)
    {
        scene().setCurrentCamera (SceneEditor::Top);
        window->nextFrame();
        const Camera start = currentCamera();
        Pointer pointer (*window);
        const juce::ModifierKeys middle (juce::ModifierKeys::middleButtonModifier);
        pointer.drag ({ 200, 300 }, { { 250, 300 }, { 300, 300 } }, middle);
        const juce::ScopedLock hold (probe().sceneLock());
        const auto moved = scene().currentCamera->position - start.position;
        EXPECT_NEAR ((moved - start.getRight() * -1.0f).length(), 0.0f, 1e-5f) << "one unit to the camera's left";
        EXPECT_EQ (scene().currentCamera->orientation.w, start.orientation.w) << "orthographic cameras do not turn";
    }

} // namespace
