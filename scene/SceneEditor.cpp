// The scene view's construction, wiring and message-thread side: the window's
// controls, the cameras and the mouse presses the frame shows.
#include "scene/SceneEditor.h"

#include "scene/core/CameraNavigation.h"
#include "scene/core/GizmoHandles.h"

// The scene's program names are references to ShaderProgramSet's own static names, so both use the
// same strings and the scene keeps no copies.
const juce::String& SceneEditor::unlitShaderName = ShaderProgramSet::unlitShaderName;
const juce::String& SceneEditor::unlitSphereShaderName = ShaderProgramSet::unlitSphereShaderName;
const juce::String& SceneEditor::litShaderName = ShaderProgramSet::litShaderName;
const juce::String& SceneEditor::litHeadShaderName = ShaderProgramSet::litHeadShaderName;
const juce::String& SceneEditor::billboardShaderName = ShaderProgramSet::billboardShaderName;

// The registry of live scenes is changed only under sceneEditorinstancesMutex: the constructor
// inserts as its very last step and the destructor erases as its very first, so the set never
// holds a scene that is only partly built or already being torn down.
std::unordered_set<SceneEditor*> SceneEditor::sceneEditorinstances;
std::mutex SceneEditor::sceneEditorinstancesMutex;

namespace
{
    // The area of the window whose presses switch the head model (window
    // pixels, edges included).
    const juce::Rectangle<int> headToggleArea { 30, 8, 64, 27 };

    // A missing slider leaves the Value unbound, so it keeps its own value instead of the bound
    // control's.
    void referTo (juce::Value& value, juce::Slider* slider)
    {
        if (slider != nullptr)
            value.referTo (slider->getValueObject());
    }

    // Accepts only 'A' to 'Z' and tests both cases of the key; for example 'W' - 'A' + 'a' gives
    // 'w'.
    bool isLetterDown (char upperCase)
    {
        return juce::KeyPress::isKeyCurrentlyDown (upperCase)
                || juce::KeyPress::isKeyCurrentlyDown (upperCase - 'A' + 'a');
    }

    // The keys of the keyboard flight held now (message thread).
    sonarith::scene::CameraNavigation::HeldKeys heldFlightKeys()
    {
        // Each flag is set from the keyboard as it is at this call, not from key events, so a key
        // released while the focus was elsewhere does not stay held.
        sonarith::scene::CameraNavigation::HeldKeys keys;
        keys.forward = isLetterDown ('W');
        keys.backward = isLetterDown ('S');
        keys.right = isLetterDown ('D');
        keys.left = isLetterDown ('A');
        keys.up = isLetterDown ('E');
        keys.down = isLetterDown ('Q');
        keys.zoomIn = juce::KeyPress::isKeyCurrentlyDown ('+');
        keys.zoomOut = juce::KeyPress::isKeyCurrentlyDown ('-');
        keys.fast = juce::ModifierKeys::currentModifiers.isShiftDown();
        return keys;
    }

    // The Value's var is converted to double first and then narrowed to float.
    float valueOf (const juce::Value& value) { return (float) (double) value.getValue(); }
} // namespace

//==============================================================================
SceneEditor::SceneEditor (SceneBindings b) : bindings (std::move (b))
{
    // These pointers are copied out of the bindings so the rest of the class uses them directly;
    // any of them may be null.
    editor = bindings.window;
    sphericalSliders = bindings.sphericalSliders;
    distanceDial = bindings.distanceDial;
    sourceXSlider = bindings.sourceXSlider;
    sourceYSlider = bindings.sourceYSlider;
    sourceZSlider = bindings.sourceZSlider;
    outputLevelLeft = bindings.outputLevelLeft;
    outputLevelRight = bindings.outputLevelRight;
    lowFrequencySample = bindings.lowFrequencySample;

    openGLContext.setRenderer (this);
    // The scene paints nothing of its own: with component painting on, a
    // frame after any repaint of the scene would hold the message thread's
    // lock from its start to its end.
    openGLContext.setComponentPaintingEnabled (false);
    openGLContext.setMultisamplingEnabled (true);
    juce::OpenGLPixelFormat format (8, 8, 16, 0);
    format.multisamplingLevel = 4;
    openGLContext.setPixelFormat (format);

    // Focus is needed because the flight keys are read only while the scene or one of its children
    // has the keyboard focus.
    setWantsKeyboardFocus (true);

    // The Values must be bound before `controls` exists: SceneControls reads once in its
    // constructor, through readControlsOnMessageThread, which reads these Values.
    referTo (distanceScalerValue, distanceDial);
    referTo (sourceXValue, sourceXSlider);
    referTo (sourceYValue, sourceYSlider);
    referTo (sourceZValue, sourceZSlider);
    referTo (roomWidthValue, bindings.roomWidthSlider);
    referTo (roomLengthValue, bindings.roomLengthSlider);
    referTo (roomHeightValue, bindings.roomHeightSlider);
    controls = std::make_unique<SceneControls> ([this] { return readControlsOnMessageThread(); });

    // Never shown: the window switches views through the cameras directly.
    viewSelector.addItemList ({ "Perspective", "Side", "Front", "Top" }, 1);
    // Ids 1 to 4 map to the camera indices 0 to 3 (id minus one); the selection is set without a
    // notification, so no camera is switched here.
    viewSelector.setSelectedId (1, juce::dontSendNotification);
    viewSelector.addListener (this);

    // The camera order is the order of CameraPositions: Perspective first, then three orthographic
    // cameras, so cameras[Side], cameras[Front] and cameras[Top] index them directly.
    for (auto type : { Camera::Perspective, Camera::Orthographic, Camera::Orthographic, Camera::Orthographic })
    {
        auto* camera = cameras.add (new Camera());
        camera->projectionType = type;
    }
    // The perspective camera starts as the current one with a 70 degree field of view; each camera
    // is then placed for the room that controls has just read.
    currentCamera = cameras[Perspective];
    currentCamera->fieldOfView = 70.0f;
    for (auto position : { Perspective, Side, Front, Top })
        resetCameraPosition (position);

    // Listening globally is what lets presses on the window and on the position sliders reach the
    // mouse handlers below.
    juce::Desktop::getInstance().addGlobalMouseListener (this);

    // Last: the context can only be created once everything it draws with exists.
    openGLContext.attachTo (*this);
    // With continuous repainting the render thread keeps drawing frames on its own; the message
    // thread never asks for one.
    openGLContext.setContinuousRepainting (true);

    std::lock_guard<std::mutex> lock (sceneEditorinstancesMutex);
    sceneEditorinstances.insert (this);
}

// Teardown order: the scene leaves the registry, then stops the mouse events and the hover timer,
// and only after that detaches the context, so no handler or pick starts while the context closes.
SceneEditor::~SceneEditor()
{
    {
        std::lock_guard<std::mutex> lock (sceneEditorinstancesMutex);
        sceneEditorinstances.erase (this);
    }
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    stopTimer();

    // Waits for the frame in progress; the context then closes here and
    // releases every GL object. The frames read the controls' copy until then.
    openGLContext.detach();
    viewSelector.removeListener (this);
}

//==============================================================================
SceneControls::Frame SceneEditor::readControlsOnMessageThread() const
{
    SceneControls::Frame f;
    // Without a distance dial the scale is 1, so the slider values are used unscaled.
    f.distanceScale = distanceDial != nullptr ? valueOf (distanceScalerValue) : 1.0f;
    f.sourceX = valueOf (sourceXValue);
    f.sourceY = valueOf (sourceYValue);
    f.sourceZ = valueOf (sourceZValue);
    f.roomWidth = valueOf (roomWidthValue);
    f.roomHeight = valueOf (roomHeightValue);
    f.roomLength = valueOf (roomLengthValue);
    f.width = getWidth();
    f.height = getHeight();
    // If the scene does not have focus, the held keys stay at their defaults.
    if (hasKeyboardFocus (true))
        f.heldKeys = heldFlightKeys();

    // Without a motion panel reader, the Frame defaults apply: no panel, manual placement and no
    // path wanted.
    if (bindings.readMotionPanel != nullptr)
    {
        const auto panel = bindings.readMotionPanel();
        f.motionPanelExists = panel.exists;
        // A panel that does not exist always counts as manual placement, whatever its
        // manualPositionMode says.
        f.manualPositionMode = ! panel.exists || panel.manualPositionMode;
        f.motionPathWanted = panel.pathWanted();
    }
    return f;
}

void SceneEditor::readControls() { controls->read(); }

// Both bindings are optional; with neither of them there is no scene for the path and the result
// is null.
qev::MotionShapeRenderer* SceneEditor::motionPathScene()
{
    // The processor shows this scene's own window: the path is drawn here
    // without asking for the shown window's scene.
    if (bindings.showsOwnWindow != nullptr && bindings.showsOwnWindow())
        return this;
    return bindings.findMotionPathScene != nullptr ? bindings.findMotionPathScene() : nullptr;
}

// The observer is swapped under sceneLock, so the render thread's own locked read never sees it
// half replaced.
void SceneEditor::setFrameObserver (std::function<void (juce::OpenGLContext&)> observer)
{
    const juce::ScopedLock hold (sceneLock);
    frameObserver = std::move (observer);
}

// Uses frameControls, the render thread's copy for the frame in progress, not the live controls.
sonarith::scene::RoomBox SceneEditor::frameRoom() const
{
    return { frameControls.roomWidth, frameControls.roomHeight, frameControls.roomLength };
}

sonarith::scene::GridFrame SceneEditor::gridFrame() const
{
    sonarith::scene::GridFrame frame;
    frame.width = frameControls.roomWidth;
    frame.height = frameControls.roomHeight;
    frame.length = frameControls.roomLength;
    // An index from 0 to 3 becomes the matching GridFrame::View. Any other index, such as -1
    // before a frame has found its camera, becomes Other.
    const int index = frameCameraIndex;
    frame.view = index >= Perspective && index <= Top ? (sonarith::scene::GridFrame::View) index
                                                      : sonarith::scene::GridFrame::Other;
    frame.cameraPosition = frameCamera.position;
    return frame;
}

// Returns -1 when currentCamera is null or is not one of `cameras`.
int SceneEditor::currentCameraIndex() const { return cameras.indexOf (currentCamera); }

//==============================================================================
void SceneEditor::paint (juce::Graphics&) {}

void SceneEditor::resized()
{
    // The controls are read before taking the lock, so the frames get the new width and height at
    // once instead of at the next tick.
    readControls();
    const juce::ScopedLock hold (sceneLock);
    // A zero size is skipped, which keeps the aspect ratio from dividing by zero; for example 800
    // x 600 gives 800 / 600 = 1.333.
    if (currentCamera != nullptr && getWidth() > 0 && getHeight() > 0)
    {
        currentCamera->viewport = { 0, 0, getWidth(), getHeight() };
        currentCamera->aspectRatio = (float) getWidth() / (float) getHeight();
    }
}

//==============================================================================
bool SceneEditor::isPositionSlider (const juce::Component* component) const
{
    if (component == nullptr)
        return false;
    // The list covers both the three spherical sliders and the three cartesian ones. Null entries
    // could only match a null component, and a null component has already been rejected above.
    for (const juce::Slider* slider :
         { sphericalSliders[0], sphericalSliders[1], sphericalSliders[2], sourceXSlider, sourceYSlider, sourceZSlider })
        if (slider == component)
            return true;
    return false;
}

// This reads the copied controls, so callers that need the motion tab as it is now call
// readControls first.
bool SceneEditor::isManualPositionMode() const { return controls->load().manualPositionMode; }

juce::Point<int> SceneEditor::pointerOnScreen() const
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
}

void SceneEditor::warpPointerTo (juce::Point<int> screenPosition)
{
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (screenPosition.toFloat());
}

// Only the scene's own enter event starts the 10 ms hover pick, and the controls are read again
// first, so the handle's visibility matches the motion tab at this moment.
void SceneEditor::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    mouseInside = true;
    hoverPoint = e.getPosition();
    startTimer (10);
    readControls();
    const juce::ScopedLock hold (sceneLock);
    if (gizmo != nullptr)
        gizmo->setShown (isManualPositionMode());
}

void SceneEditor::mouseMove (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        hoverPoint = e.getPosition();
}

// Stops the hover pick and hides the handle; if a drag is in progress, it is still ended by
// mouseUp.
void SceneEditor::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    mouseInside = false;
    stopTimer();
    const juce::ScopedLock hold (sceneLock);
    if (gizmo != nullptr)
        gizmo->setShown (false);
}

int SceneEditor::pickHandle (juce::Point<int> position)
{
    // Uses whatever frame the render thread published last. Before the first frame with a handle,
    // `valid` is false and every pick returns -1.
    const auto& view = pickView.latest();
    sonarith::scene::Vec3 origin, direction, hit;
    if (! view.valid || ! view.camera.getClickRay (position.x, position.y, origin, direction))
        return -1;
    // The copy's own hit marks are picking's scratch.
    auto handles = view.handles;
    // Picking runs on a local copy of the handles, because intersects marks hits on the handles it
    // tests; the published view is left untouched for later picks.
    return handles.intersects (origin, direction, hit) ? handles.firstHit() : -1;
}

// The head toggle below, which uses window pixels relative to the window, runs for presses on the
// window itself, and those arrive only once, through the global listener.
void SceneEditor::mouseDown (const juce::MouseEvent& e)
{
    // Without a handle (no context yet) presses are ignored.
    if (activeGizmo == nullptr)
        return;

    // A press on a position slider only turns the wall markers on; the camera and the handle are
    // not touched.
    if (isPositionSlider (e.eventComponent))
    {
        sourceControlActive = true;
        return;
    }

    // Once per press: the window's own presses reach the scene only as a
    // global listener.
    if (editor != nullptr && e.eventComponent == editor && headToggleArea.contains (e.getPosition()))
        useCoarseHead = ! useCoarseHead.load();

    if (e.eventComponent != this)
        return;

    readControls(); // the motion panel's tab as it is now
    // The handle is picked only in manual mode and only for a plain left press: any other button,
    // or any modifier such as Shift, leads to a camera drag instead.
    const bool manual = isManualPositionMode();
    // The handle where the last frame showed it, under the press.
    const int hit = manual && e.mods == juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
            ? pickHandle (e.getMouseDownPosition())
            : -1;
    {
        const juce::ScopedLock hold (sceneLock);
        // If this returns early, nothing is captured and the pointer stays visible.
        if (gizmo == nullptr || currentCamera == nullptr)
            return;

        // The drag starts where the press was, not where the pointer is by
        // the time the press is handled.
        dragState.pointerWarped = false;
        dragState.warpOffset = {};
        // The release position starts at the press point and is moved later by the drag when the
        // handle is being dragged.
        dragState.downScreenPosition = dragState.restoreScreenPosition = e.getMouseDownScreenPosition();
        dragState.gizmoStartPosition = gizmo->position;
        // Every camera drag is measured from this snapshot, not from the previous drag event, so
        // running a drag event twice gives the same pose.
        dragState.camera = sonarith::scene::CameraNavigation::dragStartOf (*currentCamera);
        dragState.captured = true;

        if (hit >= 0)
        {
            gizmo->unhover();
            gizmo->hookHandle (hit);
            hoveredHandle = -1;
            sourceControlActive = true;
            const auto& h = gizmo->handles;
            // Hooking may leave no axis held; in that case gizmoHooked stays false, so the drag
            // moves neither the handle nor the camera, and the handle is not dimmed.
            gizmoHooked = h.hookedX || h.hookedY || h.hookedZ;
        }
        else
        {
            cameraDragActive = true;
            // The handle dims while the camera moves.
            if (manual)
                gizmo->fadeTo (0.4f, 0.25f);
        }
    }

    // The pointer hides for the whole drag.
    if (! hiddenCursor.has_value())
        hiddenCursor.emplace (juce::Image (juce::Image::ARGB, 1, 1, true), 0, 0);
    // The hidden cursor is a fully transparent 1 x 1 ARGB image with its hotspot at 0,0. It is
    // made at the first press and reused after that.
    setMouseCursor (*hiddenCursor);
}

void SceneEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent != this || ! dragState.captured)
        return;

    const auto screen = pointerOnScreen();
    // Example: a press at (500,300), and a warp back from (900,300) makes warpOffset (400,0). With
    // the pointer now at (520,300), delta is (20,0) + (400,0) = (420,0).
    const auto delta = screen - dragState.downScreenPosition + dragState.warpOffset;
    // The buttons and keys of this event (as the window system saw them).
    const auto modifiers = e.mods;
    namespace navigation = sonarith::scene::CameraNavigation;

    sonarith::scene::Vec3 sliderValues;
    bool sourceMoved = false;
    {
        const juce::ScopedLock hold (sceneLock);
        if (currentCamera == nullptr)
            return;

        if (gizmoHooked && gizmo != nullptr)
        {
            if (! dragState.pointerWarped)
                dragState.restoreScreenPosition = screen;
            sourceMoved = dragSource (delta, sliderValues);
        }
        else if (modifiers.isMiddleButtonDown())
        {
            // Panning uses the middle button and works for every camera type. A left drag on an
            // orthographic camera does nothing.
            currentCamera->position = navigation::panned (*currentCamera, dragState.camera.position, delta.x, delta.y);
        }
        else if (currentCamera->projectionType == Camera::Perspective)
        {
            if (modifiers.isAltDown())
            {
                // Alt orbits the press-time pose around the scene origin and then faces the origin
                // again.
                currentCamera->position = navigation::orbited (dragState.camera, delta.x, delta.y);
                currentCamera->lookAt ({});
            }
            else
            {
                currentCamera->orientation = navigation::turned (dragState.camera.orientation, delta.x, delta.y);
            }
        }
    }
    if (sourceMoved)
        writeSource (sliderValues);

    // Endless turning and panning: a pointer that leaves the view goes back
    // to where the drag began, its travel carried in warpOffset.
    const auto local = getLocalPoint (nullptr, screen);
    // Points on the view's edges still count as inside; only a point past an edge sends the
    // pointer back.
    if (local.x < 0 || local.y < 0 || local.x > getWidth() || local.y > getHeight())
    {
        if (gizmoHooked)
            dragState.restoreScreenPosition = screen;
        // The travel up to the point where the pointer left is added to warpOffset before the
        // pointer jumps back to the press point, so delta continues without a jump.
        dragState.warpOffset += screen - dragState.downScreenPosition;
        warpPointerTo (dragState.downScreenPosition);
        dragState.pointerWarped = true;
    }
}

bool SceneEditor::dragSource (juce::Point<int> delta, sonarith::scene::Vec3& sliderValues)
{
    // The handle moves from its position at the press by the total delta, not step by step.
    gizmo->mouseDragged (delta, dragState.gizmoStartPosition);
    const auto p = gizmo->position;
    // This is the same dial rule as the controls' copy: without a dial the scale is 1.
    const float scale = distanceDial != nullptr ? valueOf (distanceScalerValue) : 1.0f;

    // A handle at the listener has no direction to push out along: the
    // sliders keep their values rather than take NaN.
    return sonarith::scene::sourceDragValues ({ p.x, p.y, p.z }, scale, sliderValues);
}

// Slider notifications are sent asynchronously, and a missing slider is skipped.
void SceneEditor::writeSource (sonarith::scene::Vec3 values)
{
    for (auto [slider, value] :
         { std::pair { sourceXSlider, values.x }, { sourceYSlider, values.y }, { sourceZSlider, values.z } })
        if (slider != nullptr)
            slider->setValue ((double) value, juce::sendNotificationAsync);
}

void SceneEditor::mouseUp (const juce::MouseEvent& e)
{
    // Releasing a position slider turns the wall markers off; this handler returns before anything
    // of the scene's own drag is touched.
    if (isPositionSlider (e.eventComponent))
    {
        sourceControlActive = false;
        return;
    }
    if (e.eventComponent != this)
        return;

    cameraDragActive = false;
    // Only a press that captured a drag moved or hid the pointer.
    const bool restorePointer = dragState.captured;
    // Clearing captured here means the second delivery of the same release finds nothing to
    // restore.
    dragState.captured = false;
    {
        const juce::ScopedLock hold (sceneLock);
        if (gizmo != nullptr && activeGizmo != nullptr)
        {
            // In manual mode the dimmed handle fades back to full over 0.75 s, and any hooked axis
            // is released.
            if (isManualPositionMode())
                gizmo->fadeTo (1.0f, 0.75f);
            gizmoHooked = false;
            gizmo->unHook();
            sourceControlActive = false;
        }
    }
    if (restorePointer)
    {
        warpPointerTo (dragState.restoreScreenPosition);
        // The hover pick point follows the pointer to where it was put back, so the next pick
        // tests that spot.
        hoverPoint = getLocalPoint (nullptr, dragState.restoreScreenPosition);
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void SceneEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.eventComponent != this)
        return;
    const juce::ScopedLock hold (sceneLock);
    if (currentCamera == nullptr)
        return;
    // The move goes along the camera's forward direction and is scaled by the wheel delta; the
    // view's limits may shorten it before it is applied.
    auto t = currentCamera->getForward() * wheel.deltaY;
    sonarith::scene::CameraNavigation::limitZoomTranslation (currentCameraIndex(), currentCamera->position, t);
    currentCamera->position += t;
}

void SceneEditor::timerCallback()
{
    // No lock: the pick reads the last frame's published view, and the frame
    // after it marks what was found.
    if (cameraDragActive || gizmoHooked || activeGizmo == nullptr)
        return;
    // No pick runs while a camera drag or a handle drag is in progress, or while there is no
    // context.
    hoveredHandle = pickHandle (hoverPoint);
}

//==============================================================================
void SceneEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &viewSelector)
        return;
    // Only the four ids the selector offers: without a current camera no
    // frame could be drawn.
    const int index = viewSelector.getSelectedId() - 1;
    // An id outside 1 to 4, including 0 when nothing is selected, changes nothing.
    if (index >= Perspective && index <= Top)
        setCurrentCamera ((CameraPositions) index);
}

void SceneEditor::setCurrentCamera (CameraPositions position)
{
    const juce::ScopedLock hold (sceneLock);
    // OwnedArray's operator[] returns null for an index out of range, so such a position changes
    // nothing; the handle's camera always follows the new current camera.
    if (auto* camera = cameras[(int) position])
    {
        currentCamera = camera;
        if (gizmo != nullptr)
            gizmo->camera = camera;
    }
}

void SceneEditor::zoomIn()
{
    const juce::ScopedLock hold (sceneLock);
    if (currentCamera != nullptr)
        sonarith::scene::CameraNavigation::zoomIn (*currentCamera, currentCameraIndex());
}

void SceneEditor::zoomOut()
{
    const juce::ScopedLock hold (sceneLock);
    if (currentCamera != nullptr)
        sonarith::scene::CameraNavigation::zoomOut (*currentCamera, currentCameraIndex());
}

void SceneEditor::resetCameraPosition (CameraPositions position)
{
    // The room is taken from the controls' copy before the lock is taken; the size is passed to
    // place as width, length, height.
    const auto room = controls->load();
    const juce::ScopedLock hold (sceneLock);
    if (auto* camera = cameras[(int) position])
        sonarith::scene::CameraReset::place (*camera, (int) position, room.roomWidth, room.roomLength, room.roomHeight);
}

void SceneEditor::limitZoomTranslation (juce::Vector3D<float>& translation)
{
    const juce::ScopedLock hold (sceneLock);
    if (currentCamera == nullptr)
        return;
    // The translation goes through Vec3 and back, so the limits work in the navigation code's own
    // vector type.
    sonarith::scene::Vec3 t { translation.x, translation.y, translation.z };
    sonarith::scene::CameraNavigation::limitZoomTranslation (currentCameraIndex(), currentCamera->position, t);
    translation = { t.x, t.y, t.z };
}

void SceneEditor::constrainToRoom (juce::Vector3D<float>& p)
{
    sonarith::scene::Vec3 v { p.x, p.y, p.z };
    // Uses the room of the frame in progress, so this belongs on the render thread during a frame.
    sonarith::scene::FrameMaths::constrainToRoom (v, frameRoom());
    p = { v.x, v.y, v.z };
}

int SceneEditor::getGridLineEveryXMeters (float width, float height, float length)
{
    // Only the room size is replaced by the arguments; the view and the camera position still come
    // from the frame's copies.
    auto frame = gridFrame();
    frame.width = width;
    frame.height = height;
    frame.length = length;
    return sonarith::scene::RoomGrid::gridLineEveryXMeters (frame, orthoGridThresholds);
}

// The line sets are rebuilt from scratch, replacing any sets from a previous context.
void SceneEditor::initGrid() { gridLineSets = sonarith::scene::RoomGrid::makeLineSets(); }
