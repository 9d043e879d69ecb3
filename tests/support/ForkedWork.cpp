#include "support/ForkedWork.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The status the child ends with when it could not hand its whole answer over.
constexpr int kAnswerCut = 120;

} // namespace

ForkedWork::ForkedWork(const std::function<std::string()>& work) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return;
    child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string answer = work();
        const char* rest = answer.data();
        std::size_t left = answer.size();
        while (left > 0) {
            ssize_t written = ::write(pipe[1], rest, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                ::_exit(kAnswerCut);
            rest += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    if (child < 0)
        ::close(pipe[0]);
    else
        from = pipe[0];
}

ForkedWork::~ForkedWork() {
    if (from >= 0)
        ::close(from);
    if (child > 0) {
        ::kill(child, SIGKILL);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

std::optional<std::string> ForkedWork::answer(double seconds) {
    if (child <= 0)
        return std::nullopt;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto left = [&] {
        auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<long long>(0, rest.count()));
    };
    std::string answer;
    char buffer[512];
    bool whole = false;
    while (!whole) {
        pollfd readable{from, POLLIN, 0};
        int ready = ::poll(&readable, 1, left());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break; // still at work when the time is up
        ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            whole = true; // the child has closed its end: it is ending
        else
            answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(from);
    from = -1;
    int status = 0;
    pid_t ended = 0;
    // It has closed its end; its exit follows, looked for every 10 ms.
    while (whole) {
        ended = ::waitpid(child, &status, WNOHANG);
        if ((ended != 0 && !(ended < 0 && errno == EINTR)) || left() == 0)
            break;
        ::usleep(10 * 1000);
    }
    if (ended != child)
        return std::nullopt; // still at work when the time was up: the destructor kills it
    child = -1;
    waitStatus = status;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return answer;
}

} // namespace testsupport
