#pragma once

#include <cstdint>

/// Flags set when named animations end; the screens poll and clear them.
struct AnimationSignals {
    std::uint8_t resetAnimDone = 0;
    std::uint8_t winAnimDone = 0;
    std::uint8_t spillAllowed = 0;
    std::uint8_t cryingAnimDone = 0;
};

AnimationSignals& animationSignals();
