// One frame of the scene view, on the render thread: a pause of 33 ms after
// the previous frame, the frame's set-up under the scene lock (the camera,
// the handle, and the copies of them the frame draws from), then, with no
// lock held, the grid, the room box, the distance labels, the loudspeaker,
// the motion path, the head, the proximity sphere, the wall markers and the
// handle.
#include "scene/SceneEditor.h"

#include "processor/motionProcessor.h"
#include "shared/Palette.h"

#include <cerrno>
#include <ctime>

using namespace juce::gl;
namespace maths = sonarith::scene;

namespace
{
    // Field-by-field conversions between the scene maths types and JUCE's; toQuaternion passes the
    // vector part x, y, z first, then the scalar w.
    juce::Vector3D<float> toVector (maths::Vec3 v) { return { v.x, v.y, v.z }; }
    maths::Vec3 toVec3 (juce::Vector3D<float> v) { return { v.x, v.y, v.z }; }
    juce::Quaternion<float> toQuaternion (maths::Quat q) { return { { q.x, q.y, q.z }, q.w }; }

    // origin and noTurn are default-constructed, so all zeros; unitScale is 1 on each axis. They
    // are shared by the setTransform calls below.
    const juce::Vector3D<float> origin, unitScale { 1.0f, 1.0f, 1.0f }, noTurn;

    double secondsNow()
    {
        // Seconds from the high-resolution tick counter; only differences between two readings are
        // used, for the frame pause and frameDelta.
        return (double) juce::Time::getHighResolutionTicks() / (double) juce::Time::getHighResolutionTicksPerSecond();
    }

    void sendMatrix (const Uniforms::Handle& handle, const maths::Matrix4& m)
    {
        // Each send helper skips a null uniform handle, so a program that lacks that uniform still
        // draws with the rest.
        if (handle != nullptr)
            handle->setMatrix4 (m.data(), 1, false);
    }

    /** Red, green, blue and alpha / 255, the alpha times alphaFactor. */
    void sendColour (const Uniforms::Handle& handle, juce::Colour c, float alphaFactor = 1.0f)
    {
        if (handle != nullptr)
            handle->set (c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha() * alphaFactor);
    }

    /** Red, green and blue / 255 times factor (alpha dropped). */
    void sendColour3 (const Uniforms::Handle& handle, juce::Colour c, float factor = 1.0f)
    {
        if (handle != nullptr)
            handle->set (c.getFloatRed() * factor, c.getFloatGreen() * factor, c.getFloatBlue() * factor);
    }

    void sendVector (const Uniforms::Handle& handle, juce::Vector3D<float> v)
    {
        if (handle != nullptr)
            handle->set (v.x, v.y, v.z);
    }

    void sendScalar (const Uniforms::Handle& handle, float value)
    {
        if (handle != nullptr)
            handle->set (value);
    }

    float levelOf (const std::atomic<float>* level, float silence)
    {
        // A meter that is not connected reads as the given fallback: -100 dB for the output
        // levels, 0 for the low-frequency sample. A relaxed load is enough because only the value
        // itself is read.
        return level != nullptr ? level->load (std::memory_order_relaxed) : silence;
    }

    void enableBlending()
    {
        // Source-over blending: result = source × alpha + destination × (1 − alpha). Each caller
        // turns GL_BLEND off again after its draw.
        glEnable (GL_BLEND);
        glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    constexpr float silentDb = -100.0f;
} // namespace

//==============================================================================
void SceneEditor::renderOpenGL()
{
    // Asked outside the scene lock, which must never be held while waiting
    // for the processor's callback lock (see motionPathScene).
    auto* const pathScene = motionPathScene();

    // The pause happens before the observer and the controls are read, so no lock is held while
    // sleeping and the frame draws from values taken after the wait.
    pauseAfterPreviousFrame();

    // The observer is copied under the scene lock and called only after drawing, so it runs with
    // no scene lock held.
    std::function<void (juce::OpenGLContext&)> observer;
    {
        const juce::ScopedLock hold (sceneLock);
        observer = frameObserver;
    }
    // One snapshot of the controls per frame; every draw step reads frameControls, so all of them
    // see the same values.
    frameControls = controls->load();
    // The path scene is visible to drawMotionPath only while drawFrame runs, and it is cleared
    // straight after.
    frameMotionPathScene = pathScene;
    drawFrame (frameControls.width, frameControls.height, openGLContext.getRenderingScale());
    frameMotionPathScene = nullptr;
    // Blocks until the GL commands have completed. The observer therefore sees the finished frame,
    // and lastFrameEnd stamps the end of that GPU work.
    glFinish();

    if (observer != nullptr)
        observer (openGLContext);
    // The next pause counts from here. A negative lastFrameEnd means no frame has ended yet.
    lastFrameEnd = secondsNow();
}

void SceneEditor::pauseAfterPreviousFrame()
{
    // At most about 30 frames a second, as a 33 ms pause after each frame
    // gives; the pause comes before the next frame, so that a frame shows as
    // soon as it is drawn (the first at once) and no lock is held meanwhile.
    if (lastFrameEnd < 0.0)
        return;
    // Example: the previous frame ended at 10.000 s and it is now 10.020 s, so wait = 0.013 s and
    // the thread sleeps 13,000,000 ns. A frame that took 33 ms or more gives wait <= 0 and no
    // pause.
    const double wait = lastFrameEnd + 0.033 - secondsNow();
    if (wait <= 0.0)
        return;
    timespec pause { 0, (long) (wait * 1.0e9) };
    // When a signal interrupts nanosleep, it writes the time still left into pause, so the loop
    // sleeps only the remainder; any other error ends the pause.
    while (nanosleep (&pause, &pause) == -1 && errno == EINTR)
    {
    }
}

void SceneEditor::drawFrame (int width, int height, double renderingScale)
{
    const double now = secondsNow();
    // On the first frame lastFrameTime is set to now, so frameDelta is 0 and no animation or
    // flight step jumps.
    if (lastFrameTime < 0.0)
        lastFrameTime = now;
    frameDelta = now - lastFrameTime;
    lastFrameTime = now;

    const auto background = qev::colours::gl::background;
    glClearColor (background.getFloatRed(), background.getFloatGreen(), background.getFloatBlue(),
                  background.getFloatAlpha());
    // The clear comes before setUpFrame, so a scene without a size or a camera still shows the
    // background.
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // A scene without a size (or a camera) has nothing to project.
    if (! setUpFrame (width, height))
        return;

    glEnable (GL_DEPTH_TEST);
    // GL_LESS: a fragment replaces the stored one only when it is strictly nearer. Culling is on
    // by default here; steps that need both faces turn it off and back on.
    glDepthFunc (GL_LESS);
    glEnable (GL_CULL_FACE);
    glEnable (GL_MULTISAMPLE);
    const auto scale = (float) renderingScale;
    // The viewport is in physical pixels (width 800 at scale 2 gives 1600), while setUpFrame gives
    // the camera the logical size.
    glViewport (0, 0, juce::roundToInt (scale * (float) width), juce::roundToInt (scale * (float) height));

    // With a handle, the source is wherever the handle is, possibly dragged; without one, it comes
    // from the control values.
    const auto source = frameHasHandle ? frameSource : placedSource();

    // Steps that turn depth testing off draw over everything drawn before them, so this order
    // decides what covers what; the handle comes last.
    drawGrid();
    drawRoomBox();
    drawScaleLabels();
    drawLoudspeaker (source);
    drawMotionPath();
    if (frameHasHandle)
        drawHead (source);
    drawProximitySphere (source);
    if (frameHasHandle && frameShowsWallMarkers && frameCamera.projectionType == Camera::Perspective)
        drawWallMarkers (source);
    if (frameHasHandle && gizmo != nullptr)
        gizmo->draw (openGLContext, frameHandle);

    // Culling is left off for whatever draws next in this context.
    glDisable (GL_CULL_FACE);
}

juce::Vector3D<float> SceneEditor::placedSource() const
{
    const auto& c = frameControls;
    // Source position from the control values, scaled by distanceScale within the frame's room.
    return toVector (maths::FrameMaths::sourcePosition (c.sourceX, c.sourceY, c.sourceZ, c.distanceScale, frameRoom()));
}

bool SceneEditor::setUpFrame (int width, int height)
{
    // Stays default-constructed when there is no handle, and is published only after the lock is
    // released.
    PickView view;
    {
        const juce::ScopedLock hold (sceneLock);
        Camera* const camera = currentCamera;
        // Returns before touching the camera; a zero height would otherwise divide by zero in the
        // aspect ratio.
        if (width <= 0 || height <= 0 || camera == nullptr)
            return false;

        camera->viewport = { 0, 0, width, height };
        // Example: 800 × 600 gives an aspect ratio of 1.333.
        camera->aspectRatio = (float) width / (float) height;
        // The matrices are read before the flight below moves the camera, so a move shows from the
        // next frame; frameCamera, copied afterwards, already holds the moved camera.
        projectionMatrix = camera->getProjectionMatrix();
        viewMatrix = camera->getViewMatrix();
        frameCameraIndex = currentCameraIndex();

        // The keyboard flight: the keys the message thread saw held while the
        // scene had the keyboard focus.
        maths::CameraNavigation::fly (*camera, frameCameraIndex, frameControls.heldKeys, frameDelta);
        // Draw steps read this copy, which needs no lock, instead of the shared camera.
        frameCamera = *camera;

        // The handle follows the source unless a drag holds it; it lights
        // up where the hover pick found the pointer.
        activeGizmo = gizmo.get();
        frameHasHandle = gizmo != nullptr;
        if (gizmo != nullptr)
        {
            // Unless a drag holds it, the handle is put back on the control-placed source every
            // frame.
            if (! gizmoHooked)
                gizmo->position = placedSource();
            if (! gizmo->isHooked())
                gizmo->showHovered (hoveredHandle);
            // Steps the handle's animation by frameDelta, with its current position as the target.
            gizmo->advance (frameDelta, gizmo->position);
            frameSource = gizmo->position;
            frameHandle = gizmo->appearance();
            // The camera and handle state for picking, taken under the same lock as the drawing
            // state, so the two agree.
            view = { true, frameCamera, frameHandle.handles };
        }
        // Wall markers show only while the source control is active.
        frameShowsWallMarkers = sourceControlActive;
    }
    pickView.publish (view);

    // The envelope is advanced from the left and right levels each frame; a missing meter counts
    // as silentDb.
    levelEnvelope = maths::FrameMaths::nextLevelEnvelope (levelEnvelope, levelOf (outputLevelLeft, silentDb),
                                                          levelOf (outputLevelRight, silentDb), frameDelta);
    return true;
}

//==============================================================================
namespace
{
    /** Looks a program up, uses it and sends the frame's projection and view;
        null (and nothing done) when it did not build. */
    ShaderProgram::Ptr useProgram (const ShaderProgramSet& programs, const juce::String& name,
                                   const maths::Matrix4& projection, const maths::Matrix4& view)
    {
        auto program = programs.get (name);
        if (program != nullptr)
        {
            program->program->use();
            sendMatrix (program->uniforms->projectionMatrix, projection);
            sendMatrix (program->uniforms->viewMatrix, view);
        }
        return program;
    }
} // namespace

void SceneEditor::drawGrid()
{
    const auto program = useProgram (shaderPrograms, unlitShaderName, projectionMatrix, viewMatrix);
    if (program == nullptr || lineShape == nullptr)
        return;

    glLineWidth (1.75f);
    const auto frame = gridFrame();
    // Spacing of the grid lines in metres, chosen from the grid frame's size.
    const int n = getGridLineEveryXMeters (frame.width, frame.height, frame.length);
    maths::RoomGrid::forEachLine (gridLineSets, frame, n,
                                  [&] (const maths::GridLine& line)
                                  {
                                      // Emphasised lines get the bright grid colour, the others
                                      // the dim one.
                                      sendColour (program->uniforms->color,
                                                  line.emphasised ? qev::colours::gl::grid : qev::colours::gl::gridDim);
                                      lineShape->setTransform (toVector (line.position),
                                                               toQuaternion (line.orientation), toVector (line.scale));
                                      sendMatrix (program->uniforms->modelMatrix, lineShape->getModelMatrix());
                                      lineShape->draw (openGLContext, *program->attributes);
                                  });
}

void SceneEditor::drawRoomBox()
{
    const auto program = useProgram (shaderPrograms, unlitShaderName, projectionMatrix, viewMatrix);
    if (program == nullptr || cubeShape == nullptr)
        return;

    sendColour (program->uniforms->color, qev::colours::gl::cube);
    const auto room = frameRoom();
    cubeShape->setTransform (origin, noTurn, { room.width, room.height, room.length });
    sendMatrix (program->uniforms->modelMatrix, cubeShape->getModelMatrix());

    // Depth testing is off so the room edges show through the grid and the head. Blending lets the
    // cube colour's alpha apply, and depth testing is turned back on afterwards.
    glDisable (GL_DEPTH_TEST);
    enableBlending();
    glLineWidth (2.0f);
    cubeShape->draw (openGLContext, *program->attributes);
    glDisable (GL_BLEND);
    glEnable (GL_DEPTH_TEST);
}

void SceneEditor::drawScaleLabels()
{
    const auto program = useProgram (shaderPrograms, unlitShaderName, projectionMatrix, viewMatrix);
    if (program == nullptr)
        return;

    const auto room = frameRoom();
    const int n = getGridLineEveryXMeters (room.width, room.height, room.length);
    // The label shape is chosen by the line spacing; with no shape for that spacing, no labels are
    // drawn.
    auto& label = scaleLabelShapes[(size_t) maths::FrameMaths::scaleLabelIndex (n)];
    if (label == nullptr)
        return;

    sendColour (program->uniforms->color, qev::colours::gl::scale);
    glDisable (GL_DEPTH_TEST);
    for (const auto& placement : maths::FrameMaths::scaleLabelPlacements (room, n))
    {
        label->setTransform (toVector (placement.position), toVector (placement.eulerAngles), unitScale);
        sendMatrix (program->uniforms->modelMatrix, label->getModelMatrix());
        label->draw (openGLContext, *program->attributes);
    }
    glEnable (GL_DEPTH_TEST);
}

void SceneEditor::drawLoudspeaker (juce::Vector3D<float> source)
{
    // The loudspeaker fades while the handle over it is hovered with the
    // source placed by hand.
    const bool dimmed = frameControls.motionPanelExists && frameControls.manualPositionMode && frameHasHandle
            && frameHandle.handles.hovered;
    // The fade is advanced before any early return, so it keeps time even in frames that draw no
    // loudspeaker.
    speakerFade = maths::FrameMaths::nextSpeakerFade (speakerFade, dimmed, frameDelta);

    const auto program = useProgram (shaderPrograms, unlitShaderName, projectionMatrix, viewMatrix);
    if (program == nullptr)
        return;

    // A source at the listener (or a distance scale of 0) has no direction
    // to face: no loudspeaker then.
    const auto& c = frameControls;
    // Size factor at the source, so the loudspeaker is scaled by the camera's relation to it.
    const float k = maths::FrameMaths::sizeFactor (frameCamera, toVec3 (source));
    maths::FrameMaths::Loudspeaker placed;
    if (! maths::FrameMaths::placeLoudspeaker (c.sourceX, c.sourceY, c.sourceZ, c.distanceScale, frameRoom(), k,
                                               levelOf (lowFrequencySample, 0.0f), placed))
        return;

    // Culling is off so the back faces of the rings show as well.
    glDisable (GL_CULL_FACE);
    enableBlending();
    // Colour i goes with ring i.
    const juce::Colour colours[5] = { qev::colours::gl::speaker::backPlate, qev::colours::gl::speaker::frontPlate,
                                      qev::colours::gl::speaker::voiceCoil, qev::colours::gl::speaker::dustCap,
                                      qev::colours::gl::speaker::cone };
    for (size_t i = 0; i < speaker.rings.size(); ++i)
    {
        auto& ring = speaker.rings[i];
        if (ring == nullptr)
            continue;
        ring->setTransform (toVector (placed.ringPositions[i]), placed.rotation, { k, k, k });
        sendMatrix (program->uniforms->modelMatrix, ring->getModelMatrix());
        // Up to twice as opaque at full output level.
        sendColour (program->uniforms->color, colours[i], (1.0f + levelEnvelope) * speakerFade);
        ring->draw (openGLContext, *program->attributes);
    }
    glEnable (GL_CULL_FACE);
    glDisable (GL_BLEND);
}

void SceneEditor::drawMotionPath()
{
    if (! frameControls.motionPanelExists)
        return;

    // The path draws over everything before it, and neither culling nor depth hides it.
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glLineWidth (4.0f);

    // Drawn only when the path is wanted and a motion binding exists; the path scene comes from
    // renderOpenGL.
    if (frameControls.motionPathWanted && bindings.motion != nullptr)
        bindings.motion->drawChosenPath (frameMotionPathScene);

    glEnable (GL_DEPTH_TEST);
    glEnable (GL_CULL_FACE);
}

void SceneEditor::drawMotionShape (const std::vector<juce::Point<float>>& points)
{
    // The path's buffer lives in this scene's context: drawn only while that
    // context is current.
    if (points.empty() || motionShape == nullptr || ! motionShape->isLive())
        return;
    const auto program = shaderPrograms.get (unlitShaderName);
    if (program == nullptr)
        return;

    // The same steps as useProgram, done by hand, plus an identity model matrix: the vertices are
    // already in world space.
    program->program->use();
    sendMatrix (program->uniforms->projectionMatrix, projectionMatrix);
    sendMatrix (program->uniforms->viewMatrix, viewMatrix);
    sendColour (program->uniforms->color, juce::Colours::white);
    sendMatrix (program->uniforms->modelMatrix, maths::identityMatrix());

    const auto line = qev::colours::gl::motion::line;
    std::vector<Vertex> vertices;
    vertices.reserve (points.size());
    // Each 2-D point lies on the floor plane: x stays x, y becomes z, height is 0. Example: (1, 2)
    // becomes (1, 0, 2). Each vertex carries the motion line colour.
    for (const auto& point : points)
        vertices.push_back ({ { point.x, 0.0f, point.y },
                              { line.getFloatRed(), line.getFloatGreen(), line.getFloatBlue(), line.getFloatAlpha() },
                              { 0.0f, 1.0f },
                              { 0.0f, 1.0f, 0.0f } });

    const auto bytes = (GLsizeiptr) (vertices.size() * sizeof (Vertex));
    auto& gl = openGLContext.extensions;
    gl.glBindBuffer (GL_ARRAY_BUFFER, motionShape->bufferId);
    gl.glBufferData (GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
    gl.glBufferData (GL_ARRAY_BUFFER, bytes, vertices.data(), GL_DYNAMIC_DRAW);
    program->attributes->enable (motionShape->context);
    // A line strip of n points draws n − 1 joined segments.
    glDrawArrays (GL_LINE_STRIP, 0, (GLsizei) vertices.size());
    program->attributes->disable (motionShape->context);
}

void SceneEditor::drawHead (juce::Vector3D<float> source)
{
    // The coarse or the fine head mesh, as useCoarseHead chooses; either one may be absent, and
    // then nothing is drawn.
    auto& head = useCoarseHead ? coarseHeadShape : fineHeadShape;
    const auto program = useProgram (shaderPrograms, litHeadShaderName, projectionMatrix, viewMatrix);
    if (program == nullptr || head == nullptr)
        return;

    const auto* camera = &frameCamera;
    // Size factor at the origin, where the head sits.
    const float k = maths::FrameMaths::sizeFactor (*camera, {});
    head->setTransform (origin, noTurn, { k, k, k });
    const auto& u = *program->uniforms;
    sendMatrix (u.modelMatrix, head->getModelMatrix());
    sendMatrix (u.normalMatrix, head->getModelMatrix());

    // The light at the source pulses with the output level, up to 1.35 times.
    const float pulse = 1.0f + 0.35f * levelEnvelope;
    namespace colours = qev::colours::gl;
    // The camera position, for the specular term.
    sendVector (u.viewPosition, toVector (camera->position));
    sendVector (u.light0Position, source);
    // Only the diffuse and specular colours of light 0 pulse; the ambient colour stays fixed.
    sendColour3 (u.light0AmbientColor, colours::light0::ambient);
    sendColour3 (u.light0DiffuseColor, colours::light0::diffuse, pulse);
    sendColour3 (u.light0SpecularColor, colours::light0::specular, pulse);
    sendScalar (u.light0SpecularReflectionExponent, 16.0f);
    sendScalar (u.light0AmbientCoefficient, 0.1f);
    sendScalar (u.light0DiffuseCoefficient, 0.6f);
    sendScalar (u.light0SpecularCoefficient, 0.09f);
    // Two fixed lights from the configuration, with diffuse colour only.
    sendVector (u.light1Position, qev::cfg::gl::light1::position);
    sendColour3 (u.light1DiffuseColor, colours::light1::diffuse);
    sendScalar (u.light1DiffuseCoefficient, 1.0f);
    sendVector (u.light2Position, qev::cfg::gl::light2::position);
    sendColour3 (u.light2DiffuseColor, colours::light2::diffuse);
    sendScalar (u.light2DiffuseCoefficient, 0.9f);

    head->draw (openGLContext, *program->attributes);
}

void SceneEditor::drawProximitySphere (juce::Vector3D<float> source)
{
    const auto program = useProgram (shaderPrograms, unlitSphereShaderName, projectionMatrix, viewMatrix);
    if (program == nullptr || sphereShape == nullptr)
        return;

    enableBlending();
    const auto& u = *program->uniforms;
    // A unit sphere centred on the listener at the origin.
    sphereShape->setTransform (origin, noTurn, unitScale);
    sendMatrix (u.modelMatrix, sphereShape->getModelMatrix());
    sendVector (u.viewPosition, toVector (frameCamera.position));

    // Squared distance, with no square root. Example: a source at (0.6, 0, 0.8) gives r2 = 1.0.
    const float r2 = source.x * source.x + source.y * source.y + source.z * source.z;
    sendColour (u.color, juce::Colour (maths::FrameMaths::proximitySphereColour (r2)));
    sphereShape->draw (openGLContext, *program->attributes);

    // A small red ball marks a source closer than the sphere.
    if (maths::FrameMaths::isInsideProximitySphere (r2))
    {
        // A ball of scale 0.1 at the source, using the sphere colour already sent.
        sphereShape->setTransform (source, noTurn, { 0.1f, 0.1f, 0.1f });
        sendMatrix (u.modelMatrix, sphereShape->getModelMatrix());
        sphereShape->draw (openGLContext, *program->attributes);
    }
    glDisable (GL_BLEND);
}

void SceneEditor::drawWallMarkers (juce::Vector3D<float> source)
{
    const auto program = useProgram (shaderPrograms, unlitShaderName, projectionMatrix, viewMatrix);
    if (program == nullptr || quadShape == nullptr)
        return;

    const auto room = frameRoom();
    // One scale for all markers, taken from the room's size.
    const float m = maths::FrameMaths::wallMarkerScale (room);
    glDisable (GL_DEPTH_TEST);
    for (const auto& marker : maths::FrameMaths::wallMarkers (toVec3 (source), room))
    {
        quadShape->setTransform (toVector (marker.position), toQuaternion (marker.rotation), { m, m, m });
        sendMatrix (program->uniforms->modelMatrix, quadShape->getModelMatrix());
        using Axis = maths::FrameMaths::Axis;
        // Each marker is coloured by its axis: the x, y or z arrow colour.
        sendColour (program->uniforms->color,
                    marker.axis == Axis::x           ? qev::colours::gl::xArrow
                            : marker.axis == Axis::y ? qev::colours::gl::yArrow
                                                     : qev::colours::gl::zArrow);
        quadShape->draw (openGLContext, *program->attributes);
    }
    glEnable (GL_DEPTH_TEST);
}
