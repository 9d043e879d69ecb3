#pragma once

#include <cstdint>

class b2Body;

/// The power-ups in use in the current level.
struct PowerUpFlags {
    std::uint8_t holyWaterActive = 0;
    std::uint8_t shieldActive = 0;
    std::uint8_t parachuteActive = 0;
    b2Body* parachuteBody = nullptr;
};

PowerUpFlags& powerUpFlags();
