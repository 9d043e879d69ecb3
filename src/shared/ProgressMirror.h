#pragma once

#include <cstdint>

/// In-memory copies of two values of the progress file: "Count" of the "shell" record and
/// "LockFlag" of the "rewardPack" record. Whoever changes or reloads a value sets its copy.
struct ProgressMirror {
    std::int32_t shellBalance = 0;
    bool rewardPackUnlocked = false;
};

ProgressMirror& progressMirror();
