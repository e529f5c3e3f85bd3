/*
 * Draws and drives the translate handle. advance fades the opacity and places the handles for
 * picking. appearance copies the handles and opacity so that draw can run without the scene's
 * lock. draw sets the blend state; then each arrow and plane handle sets its transform, model
 * matrix and colour before its shared mesh is drawn. Picking, hover and hook marks and the drag
 * arithmetic pass straight to GizmoHandles.
 */
#include "TranslateGizmo.h"

#include "scene/VectorConversion.h"
#include "shared/Palette.h"

#include <algorithm>

using namespace juce::gl;
using Handles = sonarith::scene::GizmoHandles;

TranslateGizmo::TranslateGizmo()
{
    namespace gl = qev::colours::gl;
    // Colours are indexed by Handle; each entry holds the plain, hovered and hooked colours.
    shapeData[Handles::xArrow] = { gl::xArrow, gl::xArrowHovered, gl::xArrowHooked };
    shapeData[Handles::yArrow] = { gl::yArrow, gl::yArrowHovered, gl::yArrowHooked };
    shapeData[Handles::zArrow] = { gl::zArrow, gl::zArrowHovered, gl::zArrowHooked };
    shapeData[Handles::xzPlane] = { gl::xzPlane, gl::xzPlaneHovered, gl::xzPlaneHooked };
    shapeData[Handles::xyPlane] = { gl::xyPlane, gl::xyPlaneHovered, gl::xyPlaneHooked };
    shapeData[Handles::yzPlane] = { gl::yzPlane, gl::yzPlaneHovered, gl::yzPlaneHooked };
}

TranslateGizmo::TranslateGizmo (juce::OpenGLContext& context, Camera* cameraToUse, ShaderProgram::Ptr unlitProgram)
    : TranslateGizmo()
{
    camera = cameraToUse;
    arrowShape = std::make_unique<ArrowShape> (context);
    planeShape = std::make_unique<QuadShape> (context);
    planeBorderShape = std::make_unique<QuadBorderShape> (context);
    shader = std::move (unlitProgram);
    // Without a linked program, uniforms and attributes stay null, and draw returns before any GL
    // call.
    if (shader != nullptr && shader->program != nullptr)
    {
        uniforms = std::make_unique<Uniforms> (context, *shader->program);
        attributes = std::make_unique<Attributes> (context, *shader->program);
    }
}

TranslateGizmo::~TranslateGizmo()
{
    // The lookups before the program they belong to.
    attributes.reset();
    uniforms.reset();
    shader = nullptr;
}

//==============================================================================
void TranslateGizmo::advance (double frameDelta, const juce::Vector3D<float>& p)
{
    // Example: a frameDelta of 0.05 s with a fadeTime of 0.15 s steps by 1/3, so opacity goes from
    // 0 to 1 in three frames, the last clamped at the target; a fadeTime of 0 or less jumps in one
    // frame.
    const double step = fadeTime > 0.0f ? frameDelta / (double) fadeTime : 1.0;
    // The value is clamped on each side so the step never overshoots the target.
    if (opacity > targetOpacity)
        opacity = std::max (targetOpacity, (float) ((double) opacity - step));
    else if (opacity < targetOpacity)
        opacity = std::min (targetOpacity, (float) ((double) opacity + step));

    // Placed for picking whether drawn or not.
    if (camera != nullptr)
        handles.place (toVec3 (p), Handles::sizeFactor (*camera, toVec3 (p)));
}

void TranslateGizmo::draw (juce::OpenGLContext& context, double frameDelta, const juce::Vector3D<float>& p)
{
    advance (frameDelta, p);
    draw (context, appearance());
}

void TranslateGizmo::draw (juce::OpenGLContext& context, const Appearance& look)
{
    // An opacity within 1.1754944e-38 of zero counts as zero, and nothing is drawn.
    if (std::abs (look.opacity) <= 1.1754944e-38f || shader == nullptr || uniforms == nullptr || attributes == nullptr
        || arrowShape == nullptr)
        return;

    shader->program->use();
    // The handles stay visible through the scene, are seen from both sides, and have their alpha
    // blended.
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    for (const auto arrow : { Handles::xArrow, Handles::yArrow, Handles::zArrow })
        drawArrow (context, look, arrow);
    for (const auto plane : { Handles::xyPlane, Handles::xzPlane, Handles::yzPlane })
        drawQuad (context, look, plane);

    // Afterwards blending is off and culling and the depth test are on, whatever they were before.
    glDisable (GL_BLEND);
    glEnable (GL_CULL_FACE);
    glEnable (GL_DEPTH_TEST);
}

juce::Colour TranslateGizmo::colourOf (Handles::Handle handle) const { return colourOf (handles, handle); }

juce::Colour TranslateGizmo::colourOf (const Handles& marks, Handles::Handle handle) const
{
    const auto& record = marks.records[(size_t) handle];
    const auto& data = shapeData[(size_t) handle];
    return record.hooked ? data.hookedColour : record.hovered ? data.hoveredColour : data.colour;
}

void TranslateGizmo::sendColour (juce::Colour c, float alpha)
{
    // A program without a color uniform gets no colour.
    if (uniforms->color != nullptr)
        uniforms->color->set (c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), alpha);
}

void TranslateGizmo::drawArrow (juce::OpenGLContext& context, const Appearance& look, Handles::Handle handle)
{
    const auto& record = look.handles.records[(size_t) handle];
    arrowShape->setTransform (toVector3D (record.position), toVector3D (record.rotation), toVector3D (record.scale));
    if (uniforms->modelMatrix != nullptr)
        uniforms->modelMatrix->setMatrix4 (arrowShape->getModelMatrix().data(), 1, false);
    const auto c = colourOf (look.handles, handle);
    // Example: a colour alpha of 0.5 at opacity 0.6 sends 0.3.
    sendColour (c, c.getFloatAlpha() * look.opacity);
    arrowShape->draw (context, *attributes);
}

void TranslateGizmo::drawQuad (juce::OpenGLContext& context, const Appearance& look, Handles::Handle handle)
{
    const auto& record = look.handles.records[(size_t) handle];
    planeShape->setTransform (toVector3D (record.position), toVector3D (record.rotation), toVector3D (record.scale));
    // The outline shares the square's transform, so the model matrix taken from planeShape serves
    // both draws.
    planeBorderShape->setTransform (toVector3D (record.position), toVector3D (record.rotation),
                                    toVector3D (record.scale));
    if (uniforms->modelMatrix != nullptr)
        uniforms->modelMatrix->setMatrix4 (planeShape->getModelMatrix().data(), 1, false);
    const auto c = colourOf (look.handles, handle);
    sendColour (c, c.getFloatAlpha() * look.opacity);
    planeShape->draw (context, *attributes);

    // The outline at 80 % of the handle's opacity, whatever the colour's alpha.
    glLineWidth (4.0f);
    // At opacity 0.5 the outline's alpha is 0.4.
    sendColour (c, look.opacity * 0.8f);
    planeBorderShape->draw (context, *attributes);
    // The line width goes back to 1 for later drawing.
    glLineWidth (1.0f);
}

//==============================================================================
bool TranslateGizmo::intersects (juce::Vector3D<float> origin, juce::Vector3D<float> direction,
                                 juce::Vector3D<float>& hitPoint)
{
    sonarith::scene::Vec3 hit;
    // On a miss, hitPoint is left untouched.
    if (! handles.intersects (toVec3 (origin), toVec3 (direction), hit))
        return false;
    hitPoint = toVector3D (hit);
    return true;
}

// The point is unused; hover, like hook, acts on the marks that handles holds.
void TranslateGizmo::hover (juce::Vector3D<float>) { handles.hover(); }

void TranslateGizmo::unhover() { handles.unhover(); }

void TranslateGizmo::hook (juce::Vector3D<float>) { handles.hook(); }

void TranslateGizmo::unHook() { handles.unHook(); }

void TranslateGizmo::showHovered (int handle)
{
    handles.unhover();
    // A handle of -1, or one beyond the count, only clears the hover mark.
    if (handle >= 0 && handle < Handles::handleCount)
    {
        handles.markHit (handle);
        handles.hover();
    }
}

void TranslateGizmo::hookHandle (int handle)
{
    // Out-of-range handles leave every mark as it was.
    if (handle < 0 || handle >= Handles::handleCount)
        return;
    handles.markHit (handle);
    handles.hook();
}

void TranslateGizmo::mouseDragged (const juce::Point<int>& delta, const juce::Vector3D<float>& start)
{
    // Without a camera, position keeps its value.
    if (camera != nullptr)
        position = toVector3D (handles.dragged (*camera, delta.x, delta.y, toVec3 (start)));
}

float TranslateGizmo::mouseDraggedGetDelta (const juce::Point<int>& delta, const juce::Vector3D<float>& start,
                                            const juce::Point<float>& startOnScreen,
                                            const juce::Vector3D<float>& axis) const
{
    // With no camera there is no travel, so the result is 0.
    if (camera == nullptr)
        return 0.0f;
    return Handles::dragDelta (*camera, delta.x, delta.y, toVec3 (start), { startOnScreen.x, startOnScreen.y },
                               toVec3 (axis));
}

void TranslateGizmo::getDisplacements (float& x, float& y, float& z)
{
    x = displacements[0];
    y = displacements[1];
    z = displacements[2];
}

void TranslateGizmo::setShown (bool shouldBeShown)
{
    if (shown == shouldBeShown)
        return;
    shown = shouldBeShown;
    fadeTo (shown ? 1.0f : 0.0f, 0.15f);
}

void TranslateGizmo::fadeTo (float newOpacity, float seconds)
{
    targetOpacity = newOpacity;
    // This takes effect through advance; a change mid-fade starts from the current opacity.
    fadeTime = seconds;
}
