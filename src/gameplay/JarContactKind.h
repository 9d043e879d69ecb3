#pragma once

#include <cstdint>

/// What the jar touches, as the screens judge it from the contact list.
enum class JarContactKind : std::int32_t {
    None = 0,
    FlipTeeth = 1,
    Teeth = 2,
    HorizontalMover = 3,
    VerticalMover = 4,
    MovingTeeth = 5,
    Clamp = 6,
    BlockedTeleport = 7,
    SafeLanding = 100,
};
