#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qev::rules
{
    /** Marks the parameter writes this thread makes for `owner` as one kind
        of write while it lives (see WriteBack, Restoring, MotionWrite). */
    template <typename Kind>
    class ThreadMark
    {
    public:
        explicit ThreadMark (const juce::AudioProcessor& owner) noexcept : previous (current) { current = &owner; }
        ~ThreadMark() { current = previous; }

        static bool isActiveFor (const juce::AudioProcessor& owner) noexcept { return current == &owner; }

    private:
        inline static thread_local const juce::AudioProcessor* current = nullptr;
        const juce::AudioProcessor* previous;
        JUCE_DECLARE_NON_COPYABLE (ThreadMark)
    };

    /** The one writer's writes of derived values: no input. */
    using WriteBack = ThreadMark<struct WriteBackKind>;

    /** The writes of a state restore: no input. */
    using Restoring = ThreadMark<struct RestoringKind>;

    /** A motion path's writes of the position: inputs that leave the
        spherical set alone. */
    using MotionWrite = ThreadMark<struct MotionWriteKind>;
}
