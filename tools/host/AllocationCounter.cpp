#include "AllocationCounter.h"

#include <execinfo.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

// The replacements forward to glibc's own allocator (its __libc_ entry
// points), so memory from either side may be freed by the other. Sanitizers
// replace the allocator themselves: there the C library's functions are left
// alone and nothing is counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SONARITH_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SONARITH_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef SONARITH_COUNT_ALLOCATIONS
#define SONARITH_COUNT_ALLOCATIONS 1
#endif

namespace
{
    using Counts = sonarith::host::ScopedAllocationCount::Counts;

    // The open scope's counts on this thread, or null. Zero-initialised
    // thread-local data needs no allocation of its own.
    thread_local Counts* threadCounts = nullptr;

    // The watched module's code: [start, end) of its loaded segments.
    std::atomic<std::uintptr_t> watchedStart { 0 }, watchedEnd { 0 };

    bool watchedCodeOnStack()
    {
        const auto start = watchedStart.load(), end = watchedEnd.load();
        if (start == end)
            return false;
        void* frames[64];
        const int depth = backtrace (frames, 64);
        for (int i = 0; i < depth; ++i)
        {
            const auto address = reinterpret_cast<std::uintptr_t> (frames[i]);
            if (address >= start && address < end)
                return true;
        }
        return false;
    }

    void noteAllocation() noexcept
    {
        Counts* counts = threadCounts;
        if (counts == nullptr)
            return;
        // Whatever walking the stack allocates is not counted.
        threadCounts = nullptr;
        ++counts->all;
        if (watchedCodeOnStack())
            ++counts->inModule;
        threadCounts = counts;
    }
}

#if SONARITH_COUNT_ALLOCATIONS
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* block, std::size_t size)
    {
        if (size != 0)
            noteAllocation();
        return __libc_realloc (block, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        noteAllocation();
        void* block = __libc_memalign (alignment, size);
        if (block == nullptr)
            return ENOMEM;
        *result = block;
        return 0;
    }
}
#endif

namespace sonarith::host
{

    ScopedAllocationCount::ScopedAllocationCount() : outer (threadCounts) { threadCounts = &counts; }

    ScopedAllocationCount::~ScopedAllocationCount()
    {
        threadCounts = outer;
        if (outer != nullptr)
        {
            outer->all += counts.all;
            outer->inModule += counts.inModule;
        }
    }

    bool watchModuleAllocations (const std::string& pathFragment)
    {
        struct Search
        {
            const std::string& fragment;
            std::uintptr_t start = 0, end = 0;
        } search { pathFragment };

        dl_iterate_phdr (
                [] (dl_phdr_info* info, std::size_t, void* data)
                {
                    auto& s = *static_cast<Search*> (data);
                    if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, s.fragment.c_str()) == nullptr)
                        return 0;
                    for (int i = 0; i < info->dlpi_phnum; ++i)
                    {
                        const auto& segment = info->dlpi_phdr[i];
                        if (segment.p_type != PT_LOAD)
                            continue;
                        const auto first = (std::uintptr_t) (info->dlpi_addr + segment.p_vaddr);
                        const auto last = first + (std::uintptr_t) segment.p_memsz;
                        s.start = s.start == 0 ? first : std::min (s.start, first);
                        s.end = std::max (s.end, last);
                    }
                    return 1;
                },
                &search);

        // The stack walker loads its unwinder on first use: done here, outside
        // any count.
        void* frames[4];
        (void) backtrace (frames, 4);

        watchedStart = search.start;
        watchedEnd = search.end;
        return search.start != search.end;
    }

    bool allocationCountingWorks()
    {
        // Through operator new, as C++ code in a plug-in allocates; called
        // through a volatile pointer so that the pair cannot be optimised away.
        void* (*volatile allocate) (std::size_t) = static_cast<void* (*) (std::size_t)> (&::operator new);
        ScopedAllocationCount probe;
        void* block = allocate (1);
        const long counted = probe.count();
        ::operator delete (block);
        return counted > 0;
    }

} // namespace sonarith::host
