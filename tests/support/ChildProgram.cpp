/*
 * Starts a program with fork and execve, its output going to a file, and follows it to its end.
 * The constructor lays out the argument and environment arrays, which the child then only reads.
 * waitFor polls for the end and stores the wait status; that stored status tells later calls and
 * the destructor that the process has been reaped.
 */
#include "support/ChildProgram.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

ChildProgram::ChildProgram(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment,
                           std::filesystem::path output, const std::function<void()>& inChild)
    : outputFile(std::move(output)) {
    // Everything the child needs is made before the fork: it only calls what exec may.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = environment;
    auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    // An inherited entry stays only when no given one has its name: with "A=1" given, an inherited
    // "A=2" is left out, as both names are "A".
    for (char** entry = environ; *entry; ++entry) {
        bool replaced = false;
        for (const auto& given : environment)
            replaced = replaced || nameOf(given) == nameOf(*entry);
        if (!replaced)
            entries.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || argv.size() < 2)
        return;
    child = ::fork();
    if (child == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        // A blocked signal stays blocked and an ignored one stays ignored across execve, so both
        // are undone here.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int stop : {SIGHUP, SIGINT, SIGQUIT, SIGTERM})
            ::signal(stop, SIG_DFL);
        if (inChild)
            inChild();
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
}

ChildProgram::~ChildProgram() {
    // Once reaped, the pid may belong to another process, which must not be killed.
    if (child <= 0 || status)
        return;
    ::kill(child, SIGKILL);
    int ended = 0;
    while (::waitpid(child, &ended, 0) < 0 && errno == EINTR) {
    }
}

std::optional<int> ChildProgram::waitFor(double seconds) {
    if (child <= 0 || status)
        return status;
    waitUntil(seconds, [&] {
        int ended = 0;
        // waitpid gives 0 while the child still runs, so status stays empty and the polling goes
        // on.
        if (::waitpid(child, &ended, WNOHANG) == child)
            status = ended;
        return status.has_value();
    });
    return status;
}

std::string ChildProgram::output() const {
    std::ifstream in(outputFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ChildProgram::pause10ms() {
    timespec wait{0, 10'000'000};
    ::nanosleep(&wait, nullptr);
}

} // namespace testsupport
