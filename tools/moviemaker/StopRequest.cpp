#include "StopRequest.h"

#include "platform/foundation/Log.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t firstSignal = 0;
// The pipe whose reading end is the notice; its writing end is written by the handler.
int noticeEnds[2] = {-1, -1};

void noteStop(int asked) {
    if (firstSignal == 0)
        firstSignal = asked;
    int saved = errno;
    // One byte is enough: the notice stays readable, as nothing reads it.
    [[maybe_unused]] ssize_t written = ::write(noticeEnds[1], "s", 1);
    errno = saved;
}

} // namespace

void StopRequest::install() {
    if (noticeEnds[0] >= 0)
        return;
    if (::pipe2(noticeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without it a stop is still heard between pictures, only not while ffmpeg is waited
        // for.
        platform::Log::write(std::string("Cannot make the pipe that hears a stop: ") +
                             std::strerror(errno));
        noticeEnds[0] = noticeEnds[1] = -1;
    }
    struct sigaction stop {};
    stop.sa_handler = noteStop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    for (int asked : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        struct sigaction before {};
        if (::sigaction(asked, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(asked, &stop, nullptr);
    }
}

int StopRequest::signal() {
    return firstSignal;
}

int StopRequest::notice() {
    return noticeEnds[0];
}

bool StopRequest::heardOn(int notice) {
    if (notice < 0)
        return false;
    pollfd watched{notice, POLLIN, 0};
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN);
}
