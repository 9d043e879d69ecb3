#include "platform/present/FramePacer.h"

namespace platform {

namespace {
// A present that waits for the refresh comes back at most this much of a period early (the
// refresh's own jitter); earlier than that, it did not wait.
constexpr double kEarlyPresent = 0.7;
// So many early presents in a row show that it does not wait at all.
constexpr int kEarlyPresentsToDistrust = 10;
} // namespace

FramePacer::FramePacer(double now, bool presentWaits)
    : deadline(now), presentWaits(presentWaits), lastPresent(now) {
}

double FramePacer::nextFrame(double now) {
    if (presentWaits) {
        deadline = now;
        return now;
    }
    deadline += kPeriod;
    // A whole frame missed: this one is drawn at once and the next follow it a period apart.
    if (now - deadline >= kPeriod)
        deadline = now;
    return deadline;
}

void FramePacer::presented(double at) {
    if (presentWaits) {
        earlyPresents = at - lastPresent < kEarlyPresent * kPeriod ? earlyPresents + 1 : 0;
        if (earlyPresents >= kEarlyPresentsToDistrust) {
            presentWaits = false;
            deadline = at;
        }
    }
    lastPresent = at;
}

} // namespace platform
