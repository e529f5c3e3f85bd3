#pragma once

#include <cstdint>

// Where a write into a processor's parameters comes from: set where the write
// starts (the host's way into the VST3 layer, the processor's writer, a
// restore, a motion path), on the thread that makes it, and read once where
// the write is heard (the parameter's listeners, which run on that thread).
// A write with no origin set is the user's (the window's controls, or any
// other caller on the plug-in's side).

namespace qev
{
    enum class WriteSource : std::uint8_t
    {
        user,
        host,       // a host's value, on one of its two ways (HostPath)
        motionPath, // a motion path's position
        writer,     // the processor writing a value it derived
        restore     // a saved state taken
    };

    /** The two ways a VST3 host sets a parameter. A host may hand an edit of
        the plug-in's own back on either or both (JUCE's hosting does both: to
        the edit controller at once, to the processor with the next process
        call). */
    enum class HostPath : std::uint8_t
    {
        editController, // setParamNormalized
        processCall     // the parameter changes of a process call
    };

    struct WriteOrigin
    {
        WriteSource source = WriteSource::user;

        /** A host's write: its way, and the one parameter it sets (another
            one the plug-in writes meanwhile is the plug-in's own). */
        HostPath way = HostPath::editController;
        int parameterIndex = -1;

        /** A host's write: the restores the processor had taken when its gate
            let the value through (a restore between the gate and the store
            overrides the value). */
        std::uint32_t restores = 0;
    };

    /** Sets the origin of this thread's writes into the parameters of one
        processor while it lives; scopes nest. */
    class ScopedWriteOrigin
    {
    public:
        ScopedWriteOrigin (const void* processor, const WriteOrigin& origin) noexcept
            : owner (processor), record (origin), outer (innermost)
        {
            innermost = this;
        }

        ~ScopedWriteOrigin() { innermost = outer; }

        /** Where a write of parameter `index` of `processor`, heard on this
            thread now, comes from: the innermost scope of that processor's
            that covers it (a host's covers only the parameter it sets), else
            the user's. */
        static WriteOrigin of (const void* processor, int index) noexcept
        {
            for (auto* scope = innermost; scope != nullptr; scope = scope->outer)
                if (scope->owner == processor && processor != nullptr
                    && ! (scope->record.source == WriteSource::host && scope->record.parameterIndex != index))
                    return scope->record;
            return {};
        }

        /** The innermost scope of this thread for `processor`, so that the
            step that decides a write can note what it learnt (a host's value
            at the gate: the restore count); null outside any. */
        static WriteOrigin* current (const void* processor) noexcept
        {
            for (auto* scope = innermost; scope != nullptr; scope = scope->outer)
                if (scope->owner == processor && processor != nullptr)
                    return &scope->record;
            return nullptr;
        }

        ScopedWriteOrigin (const ScopedWriteOrigin&) = delete;
        ScopedWriteOrigin& operator= (const ScopedWriteOrigin&) = delete;

    private:
        const void* owner;
        WriteOrigin record;
        ScopedWriteOrigin* outer;
        inline static thread_local ScopedWriteOrigin* innermost = nullptr;
    };
}
