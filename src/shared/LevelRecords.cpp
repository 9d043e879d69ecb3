#include "shared/LevelRecords.h"

#include "shared/AnimationSignals.h"
#include "shared/CollectedShells.h"
#include "shared/ContactSignals.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/PowerUpFlags.h"

// The records live for the whole process; the views and ropes they hold are declared
// incomplete here, which shared_ptr allows.

JarScene& jarScene() {
    static JarScene record;
    return record;
}

ContactSignals& contactSignals() {
    static ContactSignals record;
    return record;
}

CollectedShells& collectedShells() {
    static CollectedShells record;
    return record;
}

PowerUpFlags& powerUpFlags() {
    static PowerUpFlags record;
    return record;
}

AnimationSignals& animationSignals() {
    static AnimationSignals record;
    return record;
}

void resetLevelRecords() {
    jarScene() = JarScene{};
    levelState() = LevelState{};
    contactSignals() = ContactSignals{};
    collectedShells() = CollectedShells{};
    powerUpFlags() = PowerUpFlags{};
    animationSignals() = AnimationSignals{};
}
