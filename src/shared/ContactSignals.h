#pragma once

#include <cstdint>

class b2Body;

/// What the contact rules saw during a world step; the screens act on it afterwards.
struct ContactSignals {
    std::uint8_t jarBroken = 0;
    /// A water-spill check is due; set and cleared by the screens' own loss checks.
    std::uint8_t jarJolted = 0;
    /// Consecutive solver passes with the jar resting on a fixed block's top; 200 means
    /// stuck. Only the contact rules reset it.
    std::int32_t stuckCounter = 0;
    b2Body* bulletHitBody = nullptr;
    std::uint8_t bulletHitFlag = 0;
    /// The `ElementKind` of what that bullet touched (it may be gone by the gun check).
    std::int32_t bulletHitKind = 0;
    b2Body* bulletHitIceBody = nullptr;
    std::uint8_t bulletHitIceFlag = 0;
};

ContactSignals& contactSignals();
