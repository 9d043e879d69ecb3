/*
 * Spends the given number of seconds in the main run loop.
 */
#include "platform/present/HeadlessPresenter.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

void HeadlessPresenter::run(double seconds) {
    RunLoop::main().runFor(seconds);
}

} // namespace platform
