#pragma once

#include <cstdint>

// Where each machine is in its sequence. A level load sets every phase to 1; the gameplay
// screen moves a phase on, and the end of a machine's animation completes the step marked
// "done" (the animation completion rules).

enum class RocketPhase : std::int32_t {
    Waiting = 1,
    TimerRunning = 2,
    TimerDone = 3,
    Morphing = 4,
    MorphDone = 5,
    Launched = 6,
    Done = 7,
};

enum class GunPhase : std::int32_t {
    Idle = 1,
    Firing = 2,
    Fired = 3,
    FireAnimDone = 4,
};

enum class BombPhase : std::int32_t {
    Armed = 1,
    Triggered = 2,
    Sparking = 3,
    SparkDone = 4,
    Exploding = 5,
    ExplodeDone = 6,
    Done = 7,
};

enum class TeleportPhase : std::int32_t {
    Idle = 1,
    Entered = 2,
    FadingOut = 3,
    FadeOutDone = 4,
    FadingIn = 5,
    FadeInDone = 6,
    Done = 7,
};

enum class GlueBlockPhase : std::int32_t {
    Idle = 1,
    Glued = 2,
    GlueAnimDone = 3,
    Released = 4,
};

/// The fish animation playing in the jar; also the number in its type name "Fish_Anim%d".
enum class FishAnim : std::int32_t {
    Ready = 1,
    Idle = 2,
    HitDown = 4,
    RoundSwim = 5,
    WaterSpill = 6,
    BreathingHard = 7,
    Happy = 8,
    Scared = 9,
    Crying = 10,
    SwimRightLeft = 11,
    Sweating = 12,
};

/// Why the fish is upset.
enum class FishMood : std::int32_t {
    Calm = 0,
    Tilted = 1,
    BombScared = 2,
    Stuck = 10,
    Crying = 11,
};

/// How a reward shell moves.
enum class ShellMotion : std::int32_t {
    Fixed = 0,
    Vertical = 1,
    Horizontal = 2,
};

template <typename Phase> constexpr std::int32_t phaseValue(Phase phase) {
    return static_cast<std::int32_t>(phase);
}
