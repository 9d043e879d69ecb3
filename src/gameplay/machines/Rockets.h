#pragma once

#include "shared/LevelState.h"

#include <array>

struct MachineContext;

/// The rockets of the level: each waits a fixed number of checks after the level-start zoom
/// (40 + 60 × i on tablets, 50 + 20 × i on phones, set by the level builder), shows a 1.0 s
/// timer, turns into a flying rocket in a 0.6 s morph, is kicked sideways once and, when it
/// has slowed down, disappears. The two animation phases end through the animation service;
/// every other step is a check of the tick.
class Rockets {
public:
    explicit Rockets(MachineContext& context) : context(context) {}

    /// The level start: every rocket's count of checks starts over.
    void levelStarted();
    /// One pass over the rockets; the tick sends it while playing, after the zoom.
    void checkRocketConditions();
    void startRocketTimer(int i);
    void makeRocket(int i);
    void startRocket(int i);

    /// Checks counted for each rocket while it waits (it stops one above the delay).
    const std::array<int, kGroupCapacity>& counters() const { return rocketCounter; }

    /// The sideways impulse in N·s (tablet 330, phones 110) and the speed below which a
    /// flying rocket is removed (0.5 and 0.25 m/s).
    float impulse() const;
    double stopSpeed() const;

private:
    MachineContext& context;
    std::array<int, kGroupCapacity> rocketCounter{};
};
