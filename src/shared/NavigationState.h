#pragma once

#include "shared/GameState.h"

#include <cstdint>

/// Where the player is. `currentLevel` is the level's number in its pack (from 1) plus
/// 24 × `currentPack`: 1 to 96 in the normal packs 0 to 3, 97 to 116 in the reward pack 4.
struct NavigationState {
    GameState gameState = GameState::None;
    std::int32_t currentLevel = 0;
    std::int32_t currentPack = 0;
    GameState stateBeforePause = GameState::None;
    bool zoomInProgress = false;
};

NavigationState& navigationState();
