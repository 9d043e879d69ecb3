/*
 * Runs each task in a forked child and collects the text that child writes to its own pipe, filed
 * by task number. One loop alternates between starting children up to the limit and polling the
 * pipes of those running. End of file on a pipe marks a child as finished, and its exit status
 * then decides whether its text counts. The shared form builds on this: it deals tasks to a few
 * children by stride, carries each child's answers as one JSON array and puts them back in task
 * order.
 */
#include "ForkedRuns.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::size_t index = 0;
    std::string output;
};

void writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace

// Zero or a negative number becomes 1; with a limit of 0 the loop in run would never start a
// child.
ForkedRuns::ForkedRuns(int jobs) : parallel(std::max(1, jobs)) {
}

std::vector<std::optional<std::string>>
ForkedRuns::run(std::size_t count, const std::function<std::string(std::size_t)>& task) {
    std::vector<std::optional<std::string>> results(count);
    std::vector<Child> running;
    std::size_t next = 0;
    // Output still buffered here would otherwise be written once more by every child.
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    while (next < count || !running.empty()) {
        while (next < count && static_cast<int>(running.size()) < parallel) {
            int pipeFds[2];
            // Failing here is not final while children run: each one that finishes frees a
            // descriptor, and the next round tries the same task again.
            if (::pipe(pipeFds) != 0)
                break;
            pid_t pid = ::fork();
            if (pid < 0) {
                ::close(pipeFds[0]);
                ::close(pipeFds[1]);
                break;
            }
            if (pid == 0) {
                // A child whose parent has gone (killed, even by SIGKILL, or ended) ends with
                // it: nothing would read what it plays. The parent may have gone already,
                // before the death signal was asked for.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent)
                    ::_exit(1);
                ::close(pipeFds[0]);
                writeAll(pipeFds[1], task(next));
                std::fflush(nullptr);
                // No destructors or exit handlers: they belong to the parent's state.
                ::_exit(0);
            }
            ::close(pipeFds[1]);
            // The parent's copy of the write end is closed by now; while it stayed open, the read
            // end would never report end of file.
            running.push_back(Child{pid, pipeFds[0], next, {}});
            ++next;
        }
        if (running.empty()) {
            // Neither a pipe nor a child could be made: what is left cannot run.
            break;
        }
        // Built in the order of running, so watched[i] and running[i] are the same child.
        std::vector<pollfd> watched;
        for (const auto& child : running)
            watched.push_back(pollfd{child.fd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            break;
        // Goes backwards because erasing entry i shifts only the later ones, which are already
        // handled.
        for (std::size_t i = watched.size(); i-- > 0;) {
            // A child that closed its pipe with nothing left to read may show only POLLHUP; the
            // read below then returns 0.
            if (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Child& child = running[i];
            char buffer[4096];
            ssize_t n = ::read(child.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n > 0) {
                child.output.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            ::close(child.fd);
            int status = 0;
            while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
            }
            // Text from a child that was killed or exited with another status is dropped, even if
            // some arrived.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                results[child.index] = std::move(child.output);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return results;
}

std::vector<std::optional<std::string>>
ForkedRuns::shared(std::size_t count, const std::function<std::string(std::size_t)>& task) {
    std::vector<std::optional<std::string>> results(count);
    const std::size_t workers = std::min(count, static_cast<std::size_t>(parallel));
    if (workers <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            results[i] = task(i);
        return results;
    }
    auto shares = run(workers, [&](std::size_t w) {
        nlohmann::json done = nlohmann::json::array();
        // With 7 tasks and 3 workers, worker 0 runs 0, 3 and 6, worker 1 runs 1 and 4, worker 2
        // runs 2 and 5.
        for (std::size_t i = w; i < count; i += workers)
            done.push_back(task(i));
        return done.dump();
    });
    for (std::size_t w = 0; w < workers; ++w) {
        auto done =
            shares[w] ? nlohmann::json::parse(*shares[w], nullptr, false) : nlohmann::json();
        if (!done.is_array())
            continue;
        std::size_t k = 0;
        // Retraces the worker's stride: entry k = 2 of worker 0 goes to result 6 in that example.
        for (std::size_t i = w; i < count && k < done.size(); i += workers, ++k)
            if (done[k].is_string())
                results[i] = done[k].get<std::string>();
    }
    return results;
}
