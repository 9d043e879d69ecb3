#pragma once

#include <cstdint>

/// The screen and game state on which every screen and both gameplay timers act. 0 until
/// the logo sequence ends; 13 is not used.
enum class GameState : std::int32_t {
    None = 0,
    Playing = 1,
    Paused = 2,
    LevelSelect = 3,
    Title = 4,
    PackRoom = 5,
    JarLost = 6,
    LevelWon = 7,
    MoviePlaying = 8,
    SettingsOpen = 9,
    ShopOpen = 10,
    PromoPopupOpen = 11,
    PlayingRewardLevel = 12,
    GameCenterOpen = 14,
    PosterShown = 15,
};
