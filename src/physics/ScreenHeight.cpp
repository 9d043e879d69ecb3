/*
 * Swaps the sides of the portrait bounds: their width is the landscape height.
 */
#include "physics/ScreenHeight.h"

#include "platform/ui/Screen.h"

float landscapeScreenHeight() {
    return static_cast<float>(platform::Screen::main().bounds().size.width);
}

float landscapeScreenWidth() {
    return static_cast<float>(platform::Screen::main().bounds().size.height);
}
