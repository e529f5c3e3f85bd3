// The vertex buffer of the motion path: one OpenGL buffer name, made when the
// shape is made and refilled by every drawing of the path. Made and released
// with the scene's context current; the name is deleted only while the
// context that made it is current (see Shape).
#pragma once

#include "scene/GLContextMark.h"

#include <juce_opengl/juce_opengl.h>

class MotionShape
{
public:
    explicit MotionShape (juce::OpenGLContext& context);
    ~MotionShape();

    /** True while the context that made the buffer is current: only then
        may it be filled, drawn or deleted. */
    bool isLive() const;

    juce::OpenGLContext& context;
    GLuint bufferId = 0;

private:
    GLContextMark::Ptr mark;

    JUCE_DECLARE_NON_COPYABLE (MotionShape)
};
