/*
 * Generates the path's buffer name and deletes it only while its own context is current.
 */
#include "MotionShape.h"

MotionShape::MotionShape (juce::OpenGLContext& c) : context (c), mark (GLContextMark::ofCurrentContext())
{
    jassert (mark != nullptr);
    // Without a current context no name is made and bufferId stays 0, so isLive is false from the
    // start.
    if (mark != nullptr)
        context.extensions.glGenBuffers (1, &bufferId);
}

MotionShape::~MotionShape()
{
    if (isLive())
        context.extensions.glDeleteBuffers (1, &bufferId);
}

bool MotionShape::isLive() const { return bufferId != 0 && mark != nullptr && mark->isCurrent(); }
