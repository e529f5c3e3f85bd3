#pragma once

// What a thread of this process is waiting on, as the kernel shows it
// (Linux, no JUCE): a test that asserts a thread waits for a lock, or that
// a thread never waits for one, watches the thread sleep on the lock's word
// rather than timing it, which a busy machine can neither shorten nor
// lengthen into a wrong verdict.

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace qev::test
{
    /** The calling thread's id as the kernel numbers threads. */
    inline long kernelThreadId() { return (long) ::syscall (SYS_gettid); }

    /** True while thread `tid` of this process sleeps in the kernel on the
        futex word at `word`: the first word of a contended lock (a pthread
        mutex, so a std::mutex or a juce::CriticalSection). /proc names the
        system call a blocked thread is in and its first argument; a running
        thread shows "running". */
    inline bool sleepsOn (long tid, const void* word)
    {
        std::ifstream file ("/proc/self/task/" + std::to_string (tid) + "/syscall");
        long number = -1;
        std::string first;
        if (! (file >> number >> first) || number != SYS_futex)
            return false;
        return std::strtoull (first.c_str(), nullptr, 16)
                == (unsigned long long) reinterpret_cast<std::uintptr_t> (word);
    }
}
