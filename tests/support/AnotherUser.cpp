#include "support/AnotherUser.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

std::string AnotherUser::run(const std::filesystem::path& at,
                             const std::function<std::string()>& check) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        ADD_FAILURE() << "no pipe to the child";
        return "(no answer)";
    }
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        // Into the folder first: the user may have no way to it.
        if (::chdir(at.c_str()) != 0)
            ::_exit(3);
        bool become = ::geteuid() != 0 ||
                      (::setgroups(0, nullptr) == 0 && ::setgid(kId) == 0 && ::setuid(kId) == 0);
        if (!become)
            ::_exit(3);
        std::string answer = check();
        const char* rest = answer.data();
        std::size_t left = answer.size();
        while (left > 0) {
            ssize_t written = ::write(pipe[1], rest, left);
            if (written <= 0)
                ::_exit(4);
            rest += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the check as user " << kId << " did not run to its end (status " << status
                      << ")";
        return "(no answer)";
    }
    return answer;
}

void AnotherUser::own(const std::filesystem::path& path) {
    if (::geteuid() == 0 && ::chown(path.c_str(), kId, kId) != 0)
        ADD_FAILURE() << "cannot give " << path << " to user " << kId;
}

} // namespace testsupport
