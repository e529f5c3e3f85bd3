// The three-dimensional scene view: the room box with its metre grid and
// distance labels, the listener's head lit from the source, the source as a
// loudspeaker whose rings move with the low frequencies, the 1 m sphere
// around the head, the source's wall markers and, on the motion tab, the
// chosen motion path. It owns its OpenGL context, its programs, meshes and
// four cameras, and follows the window's controls.
//
// Threads. The message thread builds and destroys the scene, lays it out,
// handles the mouse and the window's camera calls, and copies the controls
// the frames read (SceneControls) every 10 ms. The render thread makes the
// GL objects when the context is created and draws the frames; the context
// closes on the message thread, with the context current, and releases every
// GL object there.
//
// Nothing on the message thread waits for a frame. `sceneLock` (recursive)
// guards what both threads change of the scene itself: the cameras and the
// current camera, the handle's state, the handle's replacement when a
// context is made. Each side holds it only to read or change those: a frame
// holds it while it sets itself up (the camera's flight, the handle's fade,
// place and marks) and copies what it draws, then draws from its copies and
// pauses with no lock of the scene's held. What the message thread must
// read of a frame (the camera it drew with and where it placed the handles,
// for picking) is published as a copy it reads without a lock; the hover
// pick and the handlers of presses on other components take no lock at all.
// Flags the message thread sets for the frame are atomics.
//
// Its public face is what the window, the motion paths and the framework
// call: construction from the bindings (SceneBindings.h, which the window
// fills), the zoom, reset and camera calls and the cameras the window reads,
// the motion path's drawing, the registry of live scenes, and the
// framework's component, mouse, timer and OpenGL callbacks. Everything else
// is the scene's own; each group of declarations below names the file that
// holds it.
#pragma once

#include "processor/motionPreset.h"
#include "scene/BillboardShape.h"
#include "scene/Camera.h"
#include "scene/CubeShape.h"
#include "scene/LineShape.h"
#include "scene/MotionShape.h"
#include "scene/OBJShape.h"
#include "scene/QuadShape.h"
#include "scene/SceneBindings.h"
#include "scene/SceneControls.h"
#include "scene/ShaderProgramSet.h"
#include "scene/SphereShape.h"
#include "scene/TorusShape.h"
#include "scene/TranslateGizmo.h"
#include "scene/core/CameraNavigation.h"
#include "scene/core/FrameMaths.h"
#include "scene/core/LatestCopy.h"
#include "scene/core/RoomGrid.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

class SceneEditor
    : public juce::Component
    , public juce::OpenGLRenderer
    , public juce::ComboBox::Listener
    , public juce::Timer
    , public qev::MotionShapeRenderer
{
public:
    /** The cameras in the order of `cameras`; plus one, the view selector's ids. */
    enum CameraPositions
    {
        Perspective = 0,
        Side,
        Front,
        Top
    };

    //==============================================================================
    // Construction, the window's calls, layout and the mouse (SceneEditor.cpp;
    // message thread).

    /** Binds the scene to what the record names (the window fills it from
        its panels, its dial and the processor). The scene does not add
        itself to the window; its context can be created once the window
        shows it. */
    explicit SceneEditor (SceneBindings bindings);

    /** Stops listening to the mouse, then detaches the context (which
        closes on this thread and releases every GL object). */
    ~SceneEditor() override;

    /** Moves the current camera one step closer or further away. */
    void zoomIn();
    void zoomOut();

    /** Puts one camera back to its default place for the current room. */
    void resetCameraPosition (CameraPositions position);

    /** Makes cameras[position] the current camera, and the handle's (the
        window's view buttons and motion tab). */
    void setCurrentCamera (CameraPositions position);

    /** Draws nothing: everything visible comes from the OpenGL frame. */
    void paint (juce::Graphics& g) override;

    /** Gives the current camera the scene's size as its viewport and aspect
        ratio, and the frames the new size. */
    void resized() override;

    /** The scene is a global mouse listener: presses on the window and on
        the position sliders reach it too, and the scene's own events arrive
        twice (as its own and as a global listener's); each handler gives the
        same result for the second run, except the wheel, which moves twice.
        The handlers of the scene's own events hold sceneLock while they read
        or change the handle or the cameras, never for a frame; presses on
        other components take no lock.

        A drag starts where its press was (the press event's own position,
        however late the press is handled) and follows the pointer.

        Left drag turns the perspective camera (with Alt it orbits the head),
        middle drag pans any camera, the wheel moves the current camera along
        its view, and a left press without modifiers on the handle drags the
        source, which writes the cartesian x, y and z sliders. The pointer is
        hidden during a drag and kept inside the view. */
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** The hover pick, every 10 ms while the pointer is over the scene: the
        handle under the pointer (where the last mouse event over the scene
        put it) lights up from the next frame. It picks on the last frame's
        published view, takes no lock and asks the window system nothing. */
    void timerCallback() override;

    /** The hidden view selector: ids 1..4 choose the camera; others are ignored. */
    void comboBoxChanged (juce::ComboBox* box) override;

    //==============================================================================
    // The OpenGL context's life (SceneContext.cpp): the programs, meshes,
    // icon, grid and handle made on the render thread when a context is
    // created, and released when it closes.
    void newOpenGLContextCreated() override;
    void openGLContextClosing() override;

    //==============================================================================
    // Frames (SceneFrame.cpp; render thread).
    void renderOpenGL() override;

    /** Draws one strip of the motion path in the plane of the head (render
        thread, during a frame's motion path step); points are (scene x,
        scene z). An empty list draws nothing. */
    void drawMotionShape (const std::vector<juce::Point<float>>& points) override;

    //==============================================================================
    /** Every live scene, inserted at construction and erased at destruction. */
    static std::unordered_set<SceneEditor*> sceneEditorinstances;
    static std::mutex sceneEditorinstancesMutex;

private:
    friend class SceneProbe; // the tests' view of the inside

    /** What picking needs of the last frame: the camera it drew with and the
        handles as it placed them. */
    struct PickView
    {
        bool valid = false; // a frame with the handle has been set up
        Camera camera;
        sonarith::scene::GizmoHandles handles;
    };

    /** The names of the five programs in `shaderPrograms`. */
    static const juce::String& unlitShaderName;
    static const juce::String& unlitSphereShaderName;
    static const juce::String& litShaderName;
    static const juce::String& litHeadShaderName;
    static const juce::String& billboardShaderName;

    //==============================================================================
    // SceneEditor.cpp: the controls' copy, the cameras' limits, picking and
    // the source drag (message thread), and the room and grid the frame
    // asks for (render thread).

    /** Copies the window's controls for the frames now rather than at the
        next 10 ms tick (message thread). */
    void readControls();
    SceneControls::Frame readControlsOnMessageThread() const;

    /** The scene the selected motion path draws itself on: that of the
        window the processor shows, normally this one; null when none is
        shown. The render thread asks before each frame takes sceneLock: the
        processor answers under its callback lock, which a host holds while
        it builds a window (and the window's scene takes sceneLock then). */
    qev::MotionShapeRenderer* motionPathScene();

    /** Called at the end of each frame on the render thread, with the
        context current and the frame in the back buffer, no lock of the
        scene's held: for reading frames back. Set on the message thread. */
    void setFrameObserver (std::function<void (juce::OpenGLContext&)> observer);

    /** Shortens a proposed move of the current camera to its view's limits. */
    void limitZoomTranslation (juce::Vector3D<float>& translation);

    /** Pulls a scene point into the room of the frame, towards the listener
        (render thread). */
    void constrainToRoom (juce::Vector3D<float>& p);

    /** The grid's emphasis step in metres (1 to 5) for the current camera
        (render thread). */
    int getGridLineEveryXMeters (float width, float height, float length);

    /** Fills the twelve grid line sets (render thread, at context creation). */
    void initGrid();

    /** The handle under a point of the scene in the last frame's view (-1
        for none); message thread, no lock. */
    int pickHandle (juce::Point<int> position);

    sonarith::scene::RoomBox frameRoom() const;
    sonarith::scene::GridFrame gridFrame() const;
    int currentCameraIndex() const;
    bool isPositionSlider (const juce::Component* component) const;
    bool isManualPositionMode() const;
    juce::Point<int> pointerOnScreen() const;
    void warpPointerTo (juce::Point<int> screenPosition);
    bool dragSource (juce::Point<int> delta, sonarith::scene::Vec3& sliderValues);
    void writeSource (sonarith::scene::Vec3 sliderValues);

    //==============================================================================
    // SceneContext.cpp: the GL objects of one context.
    void buildMeshes();
    void releaseGLObjects();
    void drawLoudspeakerIcon();

    //==============================================================================
    // SceneFrame.cpp: one frame (render thread).

    /** One frame for a scene of width x height component pixels at the
        rendering scale (context current; renderOpenGL calls it with the
        scene's size and the scene found for the motion path; called directly
        it draws no path). It holds sceneLock only while it sets itself up. A
        frame without a size or a current camera only clears. */
    void drawFrame (int width, int height, double renderingScale);

    /** A frame's set-up under sceneLock: the current camera's viewport and
        flight, the handle's place, fade and marks, and the frame's copies of
        them. False when the frame has nothing to project. */
    bool setUpFrame (int width, int height);

    /** Waits, with no lock held, until 33 ms after the previous frame ended
        (none before the first). */
    void pauseAfterPreviousFrame();

    /** The source placed in the frame's room. */
    juce::Vector3D<float> placedSource() const;

    // The frame's steps, drawn from the frame's copies with no lock held.
    void drawGrid();
    void drawRoomBox();
    void drawScaleLabels();
    void drawLoudspeaker (juce::Vector3D<float> source);
    void drawMotionPath();
    void drawHead (juce::Vector3D<float> source);
    void drawProximitySphere (juce::Vector3D<float> source);
    void drawWallMarkers (juce::Vector3D<float> source);

    //==============================================================================
    // Data, in the order in which it is made (and released in reverse). The
    // window reads currentCamera and cameras and names the gizmo's camera:
    // those three are public.

    const std::atomic<float>* outputLevelLeft = nullptr;
    const std::atomic<float>* outputLevelRight = nullptr;
    const std::atomic<float>* lowFrequencySample = nullptr;

    juce::OpenGLContext openGLContext;
    ShaderProgramSet shaderPrograms { openGLContext };

    // Meshes, made when the context is created and released when it closes.
    std::unique_ptr<BillboardShape> billboardShape;
    std::unique_ptr<LineShape> lineShape;
    std::unique_ptr<CubeShape> cubeShape;
    std::unique_ptr<OBJShape> fineHeadShape, coarseHeadShape;
    std::array<std::unique_ptr<OBJShape>, 5> scaleLabelShapes;
    std::unique_ptr<QuadShape> quadShape;
    std::unique_ptr<SphereShape> sphereShape;
    std::unique_ptr<MotionShape> motionShape;

    /** The loudspeaker's five rings, back plate to cone. */
    struct Speaker
    {
        std::array<std::unique_ptr<TorusShape>, 5> rings;
    } speaker;

    sonarith::scene::GridLineSets gridLineSets;
    const std::array<float, 4> orthoGridThresholds = sonarith::scene::RoomGrid::orthoGridThresholds;

    /** The window that carries the scene (the bindings' window; may be null). */
    juce::Component* editor = nullptr;
    std::array<juce::Slider*, 3> sphericalSliders {};
    juce::Slider* distanceDial = nullptr;

    juce::Value distanceScalerValue;
    juce::Value sourceXValue, sourceYValue, sourceZValue;
    juce::Value roomWidthValue, roomLengthValue, roomHeightValue;

    juce::Slider* sourceXSlider = nullptr;
    juce::Slider* sourceYSlider = nullptr;
    juce::Slider* sourceZSlider = nullptr;

    /** A drag holds a handle: the frame then leaves the handle where the drag put it. */
    std::atomic<bool> gizmoHooked { false };

    /** The loudspeaker icon (128 x 128, white on transparent) and its texture. */
    juce::Image billboardImage;
    juce::OpenGLTexture billboardTexture;

public:
    /** The camera the frames draw with and picking uses; one of `cameras`. */
    Camera* currentCamera = nullptr;

private:
    bool cameraDragActive = false;

    /** What a press in the scene captured for its drag (message thread). */
    struct DragState
    {
        bool pointerWarped = false;                          // the pointer went back to the press point at least once
        juce::Point<int> warpOffset;                         // travel carried over those warps, screen pixels
        juce::Point<int> downScreenPosition;                 // where the press was (its event's position)
        juce::Point<int> restoreScreenPosition;              // where the release puts the pointer
        juce::Vector3D<float> gizmoStartPosition;            // the handle at the press
        sonarith::scene::CameraNavigation::DragStart camera; // the current camera at the press
        bool captured = false; // this press captured a drag (only then does the release warp)
    } dragState;

public:
    /** The drag handle; exists while a context does. Its camera follows
        currentCamera. */
    std::unique_ptr<TranslateGizmo> gizmo;

private:
    /** What the frame and the mouse use of it; null without a context. */
    std::atomic<Gizmo*> activeGizmo { nullptr };

    /** A position slider or the handle is pressed: the wall markers show. */
    std::atomic<bool> sourceControlActive { false };

    juce::ComboBox viewSelector;

public:
    /** Perspective, Side, Front, Top; made at construction, never changed. */
    juce::OwnedArray<Camera> cameras;

private:
    /** The handle the hover pick found under the pointer (a
        GizmoHandles::Handle, -1 for none); the next frame marks it. */
    std::atomic<int> hoveredHandle { -1 };

    /** Where the last mouse event over the scene put the pointer (scene
        pixels; message thread): the hover pick's point. */
    juce::Point<int> hoverPoint;

    /** The frame's projection and view (column-major). */
    sonarith::scene::Matrix4 projectionMatrix = sonarith::scene::identityMatrix();
    sonarith::scene::Matrix4 viewMatrix = sonarith::scene::identityMatrix();

    // Render thread: the head's light pulse, the loudspeaker's fade and the
    // frame clock (seconds; no frame yet while lastFrameTime is negative).
    float levelEnvelope = 0.0f;
    float speakerFade = 1.0f;
    std::atomic<bool> mouseInside { false };
    double lastFrameTime = -1.0;
    double frameDelta = 0.0;

    /** Draws the coarse head instead of the fine one. */
    std::atomic<bool> useCoarseHead { false };

    juce::CriticalSection sceneLock;

    SceneBindings bindings;
    std::unique_ptr<SceneControls> controls;
    std::optional<juce::MouseCursor> hiddenCursor;            // shown during a drag; made at the first press
    SceneControls::Frame frameControls;                       // the controls of the frame being drawn
    qev::MotionShapeRenderer* frameMotionPathScene = nullptr; // where the frame draws the path (render thread)
    std::function<void (juce::OpenGLContext&)> frameObserver;

    // Render thread: the frame's copies of what the message thread changes
    // too, taken under sceneLock while the frame sets itself up.
    Camera frameCamera;
    int frameCameraIndex = -1;
    TranslateGizmo::Appearance frameHandle;
    juce::Vector3D<float> frameSource; // where the handle stands
    bool frameHasHandle = false;
    bool frameShowsWallMarkers = false;
    double lastFrameEnd = -1.0; // seconds; none yet while negative

    sonarith::scene::LatestCopy<PickView> pickView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneEditor)
};
