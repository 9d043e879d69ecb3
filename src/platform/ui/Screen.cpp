/*
 * Holds one shared screen; setMain overwrites it in place, so references from main() see the
 * change.
 */
#include "platform/ui/Screen.h"

namespace platform {

namespace {
Screen& current() {
    static Screen screen = Screen::tablet();
    return screen;
}
} // namespace

const Screen& Screen::main() {
    return current();
}

void Screen::setMain(const Screen& screen) {
    current() = screen;
}

} // namespace platform
