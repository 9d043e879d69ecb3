/*
 * Holds the single process-wide record of the level's machines and keeps it fit for reuse.
 * `resetForLevelLoad` prepares it before the builder registers machines, `forgetBody` removes
 * handles as bodies are destroyed, and `groupIndexInRange` guards writes by index.
 */
#include "shared/LevelState.h"

#include "platform/foundation/Log.h"
#include "shared/CollectedShells.h"
#include "shared/MachinePhases.h"

#include <string>

LevelState& levelState() {
    static LevelState record;
    return record;
}

void LevelState::resetForLevelLoad() {
    // Runs before the counts are zeroed, because the old `flipTeethCount` says how many flags to
    // clear. The capacity test keeps the loop inside the ten entries whatever the count.
    for (int i = 0; i < flipTeethCount && i < kGroupCapacity; ++i)
        flipTeethFlipped[static_cast<std::size_t>(i)] = 0;
    teethCount = 0;
    flipTeethCount = 0;
    horizontalMoverCount = 0;
    verticalMoverCount = 0;
    movingTeethCount = 0;
    rocketCount = 0;
    gunCount = 0;
    bombCount = 0;
    teleportCount = 0;
    clampCount = 0;
    glueBlockCount = 0;
    collectedShells().collectedShellCount = 0;
    rocketPhase.fill(phaseValue(RocketPhase::Waiting));
    gunPhase.fill(phaseValue(GunPhase::Idle));
    // The `gunBullets` handles are not cleared here; a count of 0 is what marks them as
    // meaningless.
    gunBulletCount.fill(0);
    gunBody.fill(nullptr);
    bombPhase.fill(phaseValue(BombPhase::Armed));
    bombParticleCount.fill(0);
    for (auto& balls : bombParticleBody)
        balls.fill(nullptr);
    teleportPhase.fill(phaseValue(TeleportPhase::Idle));
    shellMode.fill(phaseValue(ShellMotion::Fixed));
    collectedShells().collectedShellHitterKind.fill(0);
    collectedShells().collectedShellNew.fill(0);
    flipTeethTick.fill(0);
    glueBlockPhase.fill(phaseValue(GlueBlockPhase::Idle));
    // The old level's welds went with its world; a handle kept here would dangle.
    glueJoint.fill(nullptr);
    ropes.clear();
    levelLoads += 1;
}

void LevelState::forgetBody(const b2Body* body) {
    if (!body)
        return;
    // Generic because the arrays differ in length. Entries are emptied in place, not closed up, so
    // counts and the indexes of other machines stay valid.
    auto forget = [body](auto& entries) {
        for (auto& entry : entries)
            if (entry == body)
                entry = nullptr;
    };
    forget(flipTeethBody);
    forget(rocketBody);
    forget(teleportEntryBody);
    forget(teleportExitBody);
    forget(bombBody);
    for (auto& balls : bombParticleBody)
        forget(balls);
    forget(horizontalMoverBody);
    forget(verticalMoverBody);
    forget(clampBody);
    forget(gunBody);
    for (auto& bullets : gunBullets)
        forget(bullets);
    forget(movingTeethBody);
    forget(teethBody);
    forget(glueBlockBody);
    forget(shellBody);
}

bool groupIndexInRange(int index, int capacity, const char* group) {
    // With a capacity of 10, indexes 0 to 9 pass, while 10 and −1 are logged and refused.
    if (index >= 0 && index < capacity)
        return true;
    platform::Log::write(std::string("Ignored ") + group + " entry " + std::to_string(index) +
                         ": outside its " + std::to_string(capacity) + " entries");
    return false;
}
