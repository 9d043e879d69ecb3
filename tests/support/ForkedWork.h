#pragma once

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace testsupport {

/// Work a test runs in a forked child of its own process (as another user, under a limit, or
/// beside the test's own work at the same moment) that answers in a text, read back through a
/// pipe. The child ends as soon as the work returns, without this process's exit handlers; a
/// work that cannot go on (it could not become the user) ends it with `_exit` and a status
/// other than 0. A child not yet waited for when this object goes is killed and reaped.
class ForkedWork {
public:
    explicit ForkedWork(const std::function<std::string()>& work);
    ~ForkedWork();
    ForkedWork(const ForkedWork&) = delete;
    ForkedWork& operator=(const ForkedWork&) = delete;

    /// Waits at most `seconds` (of the real clock) for the child's end: what the work returned;
    /// nothing when the child could not be started, ended otherwise (`status` says how), or
    /// was still at work and has been killed.
    std::optional<std::string> answer(double seconds = 300);
    /// The child's wait status once `answer` has seen it end; -1 before.
    int status() const { return waitStatus; }

private:
    pid_t child = -1;
    int from = -1;
    int waitStatus = -1;
};

} // namespace testsupport
