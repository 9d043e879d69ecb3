/*
 * Asks the current clock on each call and keeps nothing.
 */
#include "platform/animation/MediaTime.h"

#include "platform/foundation/Clock.h"

namespace platform {

double MediaTime::now() {
    return Clock::current().mediaTime();
}

} // namespace platform
