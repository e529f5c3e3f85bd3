// Which native OpenGL context a GL name was made in. Names (buffers,
// programs) are numbers that only mean something inside the context that
// made them, and a new context hands out the same small numbers again: a
// name may be deleted only while its own context is current. A mark hangs on
// each native context as a JUCE associated object; JUCE drops its
// associated objects when the native context shuts down and before a new one
// starts, so a kept mark that is no longer the current context's mark names
// a context that is not current or is gone.
#pragma once

#include <juce_opengl/juce_opengl.h>

class GLContextMark : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<GLContextMark>;

    /** The mark of the native context current on this thread (made on first
        use), or null when no context is current. */
    static Ptr ofCurrentContext();

    /** True while the native context that carries this mark is current on
        this thread: only then may names made in it be deleted. */
    bool isCurrent() const;

private:
    GLContextMark() = default;

    static constexpr const char* associatedObjectName = "sonarith.glContextMark";

    JUCE_DECLARE_NON_COPYABLE (GLContextMark)
};
