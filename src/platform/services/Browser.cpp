/*
 * Checks web addresses and passes the accepted ones to an opener, which starts a desktop program
 * unless another has been set. Both open calls take the same path: the text is tested against a
 * list of schemes, a refusal is logged and ends the call, and an accepted address goes on to
 * `launch`. The opener and the recorded addresses sit in one static state shared by the whole
 * process, without a lock.
 */
#include "platform/services/Browser.h"

#include "platform/foundation/Log.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace platform {

namespace {

constexpr const char* kDesktopOpener = "xdg-open";

struct State {
    Browser::Opener opener;
    std::vector<std::string> opened;
};

State& state() {
    static State s;
    return s;
}

// Starts the opener in a grandchild, so that nobody has to wait for it and it leaves no
// zombie: the child forks it and exits at once, and only the child is waited for.
bool launchDesktopOpener(const std::string& address) {
    std::string program = kDesktopOpener;
    // Built before the fork, so the grandchild has nothing left to do but exec. `execvp` does not
    // write to its arguments, which is why the address may lose its const here.
    char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t child = ::fork();
    if (child < 0) {
        Log::write(std::string("Browser: cannot start ") + kDesktopOpener + ": " +
                   std::strerror(errno));
        return false;
    }
    if (child == 0) {
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execvp(argv[0], argv);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    // A signal can interrupt the wait, which then starts again. The child's status carries the
    // result of the second fork: 0 when the grandchild was made, 1 when not.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Log::write(std::string("Browser: cannot start ") + kDesktopOpener);
        return false;
    }
    return true;
}

bool startsWithScheme(std::string_view address, std::string_view scheme) {
    if (address.size() < scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = address[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i])
            return false;
    }
    return true;
}

bool acceptable(std::string_view address, std::initializer_list<std::string_view> schemes) {
    std::size_t schemeLength = 0;
    for (std::string_view scheme : schemes)
        if (startsWithScheme(address, scheme))
            schemeLength = scheme.size();
    if (schemeLength == 0)
        return false;
    // Read as unsigned, since bytes from 0x80 up would be negative in a signed char and count as
    // blanks.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f)
            return false;
    std::string_view rest = address.substr(schemeLength);
    std::size_t hostEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, hostEnd);
    return !authority.empty() && authority.front() != ':';
}

bool launch(std::string_view address) {
    std::string text(address);
    auto& s = state();
    if (s.opener)
        return s.opener(text);
    return launchDesktopOpener(text);
}

} // namespace

bool Browser::isAcceptable(std::string_view address) {
    return acceptable(address, {"https://"});
}

bool Browser::isAcceptablePageLink(std::string_view address) {
    return acceptable(address, {"https://", "http://", "itms://"});
}

bool Browser::openPageLink(std::string_view address) {
    if (!isAcceptablePageLink(address)) {
        Log::write("Browser: refused to open \"" + std::string(address) +
                   "\": only http, https and store addresses with a host are opened");
        return false;
    }
    return launch(address);
}

bool Browser::open(std::string_view address) {
    if (!isAcceptable(address)) {
        Log::write("Browser: refused to open \"" + std::string(address) +
                   "\": only https addresses with a host are opened");
        return false;
    }
    return launch(address);
}

void Browser::setOpener(Opener opener) {
    state().opener = std::move(opener);
}

void Browser::recordOnly() {
    auto& s = state();
    s.opened.clear();
    s.opener = [](const std::string& address) {
        state().opened.push_back(address);
        return true;
    };
}

const std::vector<std::string>& Browser::opened() {
    return state().opened;
}

} // namespace platform
