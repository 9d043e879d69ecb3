/*
 * Only media time is ever moved; absolute time is computed from it with an offset fixed at
 * construction.
 */
#include "platform/foundation/ManualClock.h"

namespace platform {

// Starting at 1000 and 10 gives an offset of 990, so media time 15 reads as absolute 1005.
ManualClock::ManualClock(double absoluteStart, double mediaStart)
    : absoluteOffset(absoluteStart - mediaStart), media(mediaStart) {
}

double ManualClock::absoluteTime() const {
    return absoluteOffset.load() + media.load();
}

double ManualClock::mediaTime() const {
    return media.load();
}

void ManualClock::advance(double seconds) {
    if (seconds > 0)
        media.store(media.load() + seconds);
}

void ManualClock::advanceTo(double mediaTime) {
    if (mediaTime > media.load())
        media.store(mediaTime);
}

} // namespace platform
