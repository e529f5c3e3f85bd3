#pragma once

// Counts calls to operator new made on the threads that asked for it: a test
// marks its audio thread and reads how often that thread allocated. The
// editor test program replaces the process's operator new for this.

namespace qev::test
{
    /** While an instance lives, operator new calls on the thread that made
        it are counted. */
    class ScopedThreadAllocationCount
    {
    public:
        ScopedThreadAllocationCount();
        ~ScopedThreadAllocationCount();

        /** Calls counted on this thread since construction. */
        long count() const;

    private:
        long start = 0;
    };
}
