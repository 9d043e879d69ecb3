#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

/// A program a test starts as a process of its own (a tool, as a user runs it): with this
/// process's environment and `environment` on top, SIGHUP, SIGINT, SIGQUIT and SIGTERM at
/// their defaults (whatever the test runner set), and its stdout and stderr both written to
/// `output`. It is always reaped: one still running when the test lets go of it is killed
/// (SIGKILL) first.
class ChildProgram {
public:
    /// `arguments` begins with the program's path. `pid()` is -1 when it could not start.
    /// `inChild`, when given, runs in the new process right before the program is started:
    /// it may only make calls that are safe between fork and exec (system calls, no
    /// allocation, no locks), and ends the process with `_exit` where one fails.
    ChildProgram(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, std::filesystem::path output,
                 const std::function<void()>& inChild = {});
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    pid_t pid() const { return child; }
    /// Waits at most `seconds` (of the real clock) for the program to end: its wait status,
    /// or nothing while it still runs.
    std::optional<int> waitFor(double seconds);
    /// What it wrote so far to stdout and stderr.
    std::string output() const;

    /// Waits at most `seconds` (of the real clock, looking every 10 ms) until `done` holds;
    /// whether it did.
    template <class Condition> static bool waitUntil(double seconds, Condition done) {
        for (int i = 0; i < static_cast<int>(seconds * 100); ++i) {
            if (done())
                return true;
            pause10ms();
        }
        return done();
    }

private:
    static void pause10ms();

    pid_t child = -1;
    std::optional<int> status;
    std::filesystem::path outputFile;
};

} // namespace testsupport
