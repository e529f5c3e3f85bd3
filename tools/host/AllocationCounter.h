// Counts the heap allocations made on one thread while a scope is open, so
// that the render can tell whether the plug-in's audio callback (its VST3
// layer included) allocates. The host replaces the C library's allocation
// functions with counting ones that pass everything on unchanged; a plug-in
// loaded into the host calls them too. An allocation is the plug-in's when
// the plug-in's code is on the stack that makes it (the host's own hosting
// layer allocates on its first blocks; those are counted apart).
#pragma once

#include <string>

namespace sonarith::host
{

    class ScopedAllocationCount
    {
    public:
        ScopedAllocationCount();
        ~ScopedAllocationCount();

        /** Allocations made on this thread since the scope opened. */
        long count() const noexcept { return counts.all; }

        /** Those of them made with the watched module's code on the stack. */
        long countInWatchedModule() const noexcept { return counts.inModule; }

        struct Counts
        {
            long all = 0, inModule = 0;
        };

        ScopedAllocationCount (const ScopedAllocationCount&) = delete;
        ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    private:
        Counts counts;
        Counts* outer = nullptr;
    };

    /** Attributes allocations to the loaded shared object whose file path
    contains pathFragment (the plug-in's binary). False when no such object
    is loaded. */
    bool watchModuleAllocations (const std::string& pathFragment);

    /** False when the allocation functions could not be replaced (a sanitizer
    build), so that no count can be trusted. */
    bool allocationCountingWorks();

} // namespace sonarith::host
