/*
 * Finds the mark on the current native context by name, or hangs a new one there. A kept mark
 * still belongs to the current context only while it is the very object the context holds.
 */
#include "GLContextMark.h"

GLContextMark::Ptr GLContextMark::ofCurrentContext()
{
    auto* context = juce::OpenGLContext::getCurrentContext();
    if (context == nullptr)
        return {};

    if (auto* mark = dynamic_cast<GLContextMark*> (context->getAssociatedObject (associatedObjectName)))
        return mark;

    // The context keeps its own reference, so the mark outlives the pointer returned here.
    Ptr mark (new GLContextMark());
    context->setAssociatedObject (associatedObjectName, mark.get());
    return mark;
}

bool GLContextMark::isCurrent() const
{
    auto* context = juce::OpenGLContext::getCurrentContext();
    return context != nullptr && context->getAssociatedObject (associatedObjectName) == this;
}
