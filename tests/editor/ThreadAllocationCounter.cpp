/*
 * Replaces the process's global operator new and delete (the throwing, nothrow and aligned forms)
 * so that allocations go through malloc or aligned_alloc, and counts each call made while the
 * calling thread's flag is on. A ScopedThreadAllocationCount raises that flag for its own thread
 * and records the running total at construction; count() returns how many allocations that thread
 * has made since then. Each delete form releases with free, which suits blocks from both
 * allocators.
 */
#include "ThreadAllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    // Thread-local, so marking one thread leaves allocations made by the message thread or any
    // other thread uncounted.
    thread_local bool countThisThread = false;
    // Running total that only grows; a scope reads its own difference from the value it saw at
    // construction.
    thread_local long countedOnThisThread = 0;

    void* allocate (std::size_t size)
    {
        if (countThisThread)
            ++countedOnThisThread;
        // malloc(0) may return null, which would be read as failure, so a zero-size request asks
        // for one byte.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (countThisThread)
            ++countedOnThisThread;
        const auto a = (std::size_t) alignment;
        // aligned_alloc expects a size that is a multiple of the alignment: 10 bytes at 16 rounds
        // to 16, and 17 rounds to 32. Zero rounds to zero and is replaced by one alignment unit.
        const auto rounded = (size + a - 1) / a * a;
        if (void* p = std::aligned_alloc (a, rounded == 0 ? a : rounded))
            return p;
        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn the bad_alloc thrown by allocate into a null return.
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
// The size and alignment arguments of the sized and aligned forms are ignored, since free needs
// neither.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace qev::test
{
    ScopedThreadAllocationCount::ScopedThreadAllocationCount()
    {
        countThisThread = true;
        // Allocations made earlier on this thread stay in the total but fall outside this scope's
        // count.
        start = countedOnThisThread;
    }

    // Only the flag drops; the total is not reset, so a later instance on this thread starts from
    // wherever it stands.
    ScopedThreadAllocationCount::~ScopedThreadAllocationCount() { countThisThread = false; }

    long ScopedThreadAllocationCount::count() const { return countedOnThisThread - start; }
}
