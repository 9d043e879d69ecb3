#pragma once

#include <cstdint>

/// The index of a sound in the sound catalogue. 0 is the background music; 1 to 41 are
/// effects, played from the effect list at the same index.
enum class SoundId : std::int32_t {
    BackgroundMusic = 0,
    Click = 1,
    BombBlast = 2,
    BombSpark = 3,
    Bubbles = 4,
    FishJump = 5,
    GunFire = 6,
    HighScore = 7,
    IceBlockBreak = 8,
    JarDropWood = 9,
    JarBreak = 10,
    JarDown = 11,
    Rocket = 12,
    Star = 13,
    TeleportingStars = 14,
    IceCollide = 15,
    BulletBlast = 16,
    BulletMove = 17,
    FishJump2 = 18,
    FishJump3 = 19,
    BonusPoints = 20,
    MovieSound = 21,
    LogoDot = 22,
    LogoSwipe = 23,
    FishCrying = 24,
    FishHappy = 25,
    FishHitDown = 26,
    FishIdle = 27,
    FishScared = 28,
    FishSweating = 29,
    FishWaterSpill = 30,
    WineBottleCrack = 31,
    Ambience = 32,
    AmbienceNight = 33,
    FlipTeethOpen = 34,
    FlipTeethClose = 35,
    Clamp = 36,
    GlassRollerBreak = 37,
    GlassRollerImpact = 38,
    LaunchBarTimer = 39,
    MetalRodMoveDown = 40,
    MetalRodMoveUp = 41,
};

inline constexpr int kSoundCount = 42;
