#pragma once

#include "platform/graphics/Point.h"
#include "shared/LevelState.h"

#include <array>

struct MachineContext;

/// The bombs of the level: a bomb is armed while something rests on its sensor cap; once
/// its load is gone (from the second check of the level on) it sparks for 2.5 s, explodes
/// in 0.6 s and throws five balls outwards that knock the elements about. The fish is
/// scared by the spark and sweats after the blast (not in reward levels, which have no jar).
class Bombs {
public:
    explicit Bombs(MachineContext& context) : context(context) {}

    /// The level start: the checks are counted from zero again.
    void levelStarted();
    /// One pass over the bombs; also during the level-start zoom and in reward levels.
    void checkBombConditions();
    /// Makes bomb `u`'s five blast balls around `centre` (scene points).
    void addBlastParticles(platform::Point centre, int u);
    /// The restart takes every bomb's animations off before the level goes.
    void removeBombAnimations();

    /// Calls of `checkBombConditions` since the level start.
    int checks() const { return bombActivateFlag; }

private:
    void trigger(int u);
    void explode(int u);
    void aftermath(int u);
    bool small(double width) const;

    MachineContext& context;
    int bombActivateFlag = 0;
    /// What each armed bomb was last found to carry, to tell when a load arrives.
    std::array<bool, kGroupCapacity> loaded{};
};
