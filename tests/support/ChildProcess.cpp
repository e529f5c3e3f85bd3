/*
 * Runs another program as a child process and collects what it did. Standard output and error each
 * go to a temporary file that has already been unlinked, so nothing has to drain them while the
 * child runs. Standard input is /dev/null. The child's environment is the parent's own, minus
 * every variable named in the changes, plus those changes that carry a value. After posix_spawnp
 * the parent waits for the child with waitpid, polling against a deadline when a limit is given
 * and killing the child once it passes, then reads both files back from offset 0.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// The process's current environment, which changedEnvironment copies and edits for the child.
extern char** environ;

namespace qev::test
{
    namespace
    {
        /** A file for one stream of the child, removed from its folder at
            once and read back through its descriptor. */
        struct CapturedStream
        {
            // Stays -1 when mkostemp fails; runChild checks this before it spawns anything.
            int fd = -1;

            CapturedStream()
            {
                char path[] = "/tmp/sonarith-child-XXXXXX";
                // With O_CLOEXEC the child does not inherit this descriptor as such; it sees the
                // file only as the descriptor 1 or 2 that the dup2 actions create, and those do
                // not carry the flag.
                fd = mkostemp (path, O_CLOEXEC);
                // Once unlinked, the file is reachable only through fd, and its space is released
                // when the destructor closes it.
                if (fd >= 0)
                    unlink (path);
            }

            ~CapturedStream()
            {
                if (fd >= 0)
                    close (fd);
            }

            // pread works from explicit offsets starting at 0, so it does not depend on the file
            // position, which the child's writes advanced through the shared open file.
            std::string text() const
            {
                std::string all;
                char buffer[4096];
                for (off_t at = 0;;)
                {
                    const auto got = pread (fd, buffer, sizeof buffer, at);
                    // A return of 0 means end of file; a read error also ends the loop and returns
                    // what was read so far.
                    if (got <= 0)
                        return all;
                    all.append (buffer, (size_t) got);
                    at += got;
                }
            }
        };

        // Builds "NAME=value" strings, for example parent HOME=/h, LANG=C with changes {LANG
        // removed, TZ=UTC} gives HOME=/h, TZ=UTC. An entry without '=' is matched by its whole
        // text, because find returns npos.
        std::vector<std::string> changedEnvironment (const EnvironmentChanges& changes)
        {
            std::vector<std::string> entries;
            for (char** e = environ; *e != nullptr; ++e)
            {
                const std::string entry (*e);
                const auto name = entry.substr (0, entry.find ('='));
                bool changed = false;
                for (const auto& change : changes)
                    changed = changed || change.first == name;
                if (! changed)
                    entries.push_back (entry);
            }
            for (const auto& [name, value] : changes)
                if (value.has_value())
                    entries.push_back (name + "=" + *value);
            return entries;
        }

        // Returns pointers into the strings' own buffers, followed by a closing nullptr, as exec
        // expects. They stay valid only while strings lives unchanged, which is why runChild keeps
        // its copies alive across the spawn.
        std::vector<char*> pointersTo (std::vector<std::string>& strings)
        {
            std::vector<char*> pointers;
            for (auto& s : strings)
                pointers.push_back (s.data());
            pointers.push_back (nullptr);
            return pointers;
        }
    }

    ChildRun runChild (const std::vector<std::string>& argv, const EnvironmentChanges& changes, int timeLimitSeconds)
    {
        ChildRun run;
        // Both files are opened before argv is checked, and both are closed when run is returned.
        const CapturedStream out, err;
        if (argv.empty() || out.fd < 0 || err.fd < 0)
        {
            run.startError = argv.empty() ? "nothing to run" : "cannot make a file for its output";
            return run;
        }

        // Copied because pointersTo needs writable strings for data().
        auto arguments = argv;
        auto environment = changedEnvironment (changes);
        const auto argumentPointers = pointersTo (arguments);
        const auto environmentPointers = pointersTo (environment);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // Stdin is /dev/null, so a child that reads input gets end of file at once instead of
        // waiting.
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, out.fd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, err.fd, STDERR_FILENO);

        pid_t pid = 0;
        // Searches PATH when argv[0] has no slash. posix_spawnp returns an error number rather
        // than setting errno, hence strerror (spawned) below.
        const int spawned = posix_spawnp (&pid, arguments[0].c_str(), &actions, nullptr, argumentPointers.data(),
                                          environmentPointers.data());
        // Destroyed whether or not the spawn succeeded.
        posix_spawn_file_actions_destroy (&actions);
        if (spawned != 0)
        {
            run.startError = "cannot start " + argv[0] + ": " + std::strerror (spawned);
            return run;
        }

        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (timeLimitSeconds);
        for (;;)
        {
            // With a limit, WNOHANG returns 0 while the child runs and the loop sleeps 20 ms
            // between polls, so a timeout is noticed up to about 20 ms late. With no limit,
            // waitpid blocks and waited is never 0, so the deadline is never consulted. EINTR
            // loops round.
            const auto waited = waitpid (pid, &status, timeLimitSeconds > 0 ? WNOHANG : 0);
            if (waited == pid || (waited < 0 && errno != EINTR))
                break;
            if (waited == 0 && std::chrono::steady_clock::now() > deadline)
            {
                // SIGKILL cannot be caught; the blocking waitpid that follows reaps the child, so
                // status then reports that signal and exitCode stays -1.
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
                run.timedOut = true;
                break;
            }
            if (waited == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        // Example: a child calling exit(3) gives exitCode 3 and signal 0; one killed at the limit
        // gives exitCode -1, signal SIGKILL and timedOut true.
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        run.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
        // Read only after the child has ended, so both texts are complete.
        run.out = out.text();
        run.err = err.text();
        return run;
    }
}
