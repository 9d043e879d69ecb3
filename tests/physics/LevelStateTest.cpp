/*
 * These tests fill the shared level state with what a played level leaves, run the reset done at
 * level load, and check which values go back to their start and which stay. The shell collection
 * is a separate shared object, yet the same reset call has to clear part of it too. A second test
 * covers the bounds check for group indices.
 */
#include "shared/LevelState.h"
#include "physics/VRope.h"
#include "platform/foundation/Log.h"
#include "shared/CollectedShells.h"
#include "shared/MachinePhases.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace {

// Makes a distinct non-null pointer out of a number. No body lives at that address, so it may be
// stored and compared but must never be dereferenced.
b2Body* fakeBody(int n) {
    return reinterpret_cast<b2Body*>(static_cast<std::uintptr_t>(0x1000 + n));
}

TEST(LevelState, TheLevelLoadPutsEveryGroupBackToItsStart) {
    testsupport::TestHost host;
    auto& s = levelState();
    // What a busy level leaves behind.
    s.flipTeethCount = 3;
    // Four flags are set while the count is 3, so the flag at index 3 lies just past the teeth in
    // use and shows how far the clearing goes.
    s.flipTeethFlipped = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    s.flipTeethTick.fill(150);
    s.teethCount = 8;
    s.rocketCount = s.gunCount = s.bombCount = s.teleportCount = s.clampCount = 2;
    s.verticalMoverCount = s.movingTeethCount = s.glueBlockCount = s.horizontalMoverCount = 1;
    s.rocketPhase.fill(6);
    s.gunPhase.fill(3);
    s.gunBulletCount.fill(40);
    s.gunBody.fill(fakeBody(1));
    s.bombPhase.fill(7);
    s.teleportPhase.fill(7);
    s.glueBlockPhase.fill(4);
    s.glueJoint.fill(reinterpret_cast<b2Joint*>(fakeBody(2)));
    s.shellMode.fill(2);
    s.rocketDelay.fill(160);
    s.verticalMoverBaseY[0] = 200;
    s.ropes.push_back(std::make_shared<VRope>(nullptr, nullptr));
    collectedShells().collectedShellCount = 6;
    collectedShells().collectedShellNew.fill(1);
    collectedShells().collectedShellHitterKind.fill(4);

    s.resetForLevelLoad();

    for (int count :
         {s.flipTeethCount, s.teethCount, s.rocketCount, s.gunCount, s.bombCount, s.teleportCount,
          s.clampCount, s.verticalMoverCount, s.movingTeethCount, s.glueBlockCount,
          s.horizontalMoverCount, collectedShells().collectedShellCount})
        EXPECT_EQ(count, 0);
    // Goes over the whole capacity, not just the one or two slots counted above, so a stale value
    // in an unused slot is found too.
    for (int i = 0; i < kGroupCapacity; ++i) {
        auto slot = static_cast<std::size_t>(i);
        EXPECT_EQ(s.rocketPhase[slot], phaseValue(RocketPhase::Waiting));
        EXPECT_EQ(s.gunPhase[slot], phaseValue(GunPhase::Idle));
        EXPECT_EQ(s.bombPhase[slot], phaseValue(BombPhase::Armed));
        EXPECT_EQ(s.teleportPhase[slot], phaseValue(TeleportPhase::Idle));
        EXPECT_EQ(s.glueBlockPhase[slot], phaseValue(GlueBlockPhase::Idle));
        EXPECT_EQ(s.gunBulletCount[slot], 0);
        EXPECT_EQ(s.gunBody[slot], nullptr);
        EXPECT_EQ(s.flipTeethTick[slot], 0);
        EXPECT_EQ(s.glueJoint[slot], nullptr);
    }
    // Only the previous level's flip teeth are cleared.
    EXPECT_EQ(s.flipTeethFlipped[0], 0);
    EXPECT_EQ(s.flipTeethFlipped[2], 0);
    // Index 3 was outside the old count of 3, so its flag survives, whereas the ticks checked
    // above are zero in every slot.
    EXPECT_EQ(s.flipTeethFlipped[3], 1);
    for (int i = 0; i < kShellCapacity; ++i) {
        auto slot = static_cast<std::size_t>(i);
        EXPECT_EQ(s.shellMode[slot], phaseValue(ShellMotion::Fixed));
        EXPECT_EQ(collectedShells().collectedShellNew[slot], 0);
        EXPECT_EQ(collectedShells().collectedShellHitterKind[slot], 0);
    }
    EXPECT_TRUE(s.ropes.empty());
    // What the builder writes itself is left alone.
    EXPECT_EQ(s.rocketDelay[0], 160);
    EXPECT_EQ(s.verticalMoverBaseY[0], 200.0f);
}

TEST(LevelState, AnIndexOutsideAGroupIsLoggedAndRefused) {
    testsupport::TestHost host;
    platform::Log::Capture log;
    EXPECT_TRUE(groupIndexInRange(9, kGroupCapacity, "rocket"));
    EXPECT_FALSE(groupIndexInRange(10, kGroupCapacity, "rocket"));
    EXPECT_FALSE(groupIndexInRange(-1, kShellCapacity, "shell"));
    // One line for each of the two refusals; the accepted index 9, the last one inside the group,
    // logs nothing.
    EXPECT_EQ(log.lines().size(), 2u);
}

} // namespace
