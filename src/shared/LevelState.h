#pragma once

#include <box2d/b2_math.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class b2Body;
class b2Joint;
class VRope;

// The machines of the level in play. The level builder registers each machine in its group
// (entry `count`, then count + 1); the contact and animation rules set phases and flags;
// the gameplay screen reads and moves them on every tick. Bodies are handles into the world
// of the screen in play and are stale once that world is destroyed. Only the first `count`
// entries of a group mean anything.

inline constexpr int kGroupCapacity = 10;
inline constexpr int kShellCapacity = 6;
inline constexpr int kBulletsPerGun = 100;

template <typename T> using GroupArray = std::array<T, kGroupCapacity>;

struct FlipTeethGroup {
    std::int32_t flipTeethCount = 0;
    GroupArray<b2Body*> flipTeethBody{};
    GroupArray<std::int32_t> flipTeethTick{};
    GroupArray<std::uint8_t> flipTeethFlipped{};
    GroupArray<float> flipTeethTurn{};
};

struct RocketGroup {
    std::int32_t rocketCount = 0;
    GroupArray<b2Body*> rocketBody{};
    GroupArray<std::uint8_t> rocketGoesRight{};
    GroupArray<std::int32_t> rocketDelay{};
    GroupArray<std::int32_t> rocketPhase{};
};

struct TeleportGroup {
    std::int32_t teleportCount = 0;
    GroupArray<b2Body*> teleportEntryBody{};
    GroupArray<b2Body*> teleportExitBody{};
    GroupArray<std::int32_t> teleportPhase{};
};

inline constexpr int kParticlesPerBomb = 10;

struct BombGroup {
    std::int32_t bombCount = 0;
    GroupArray<b2Body*> bombBody{};
    GroupArray<std::int32_t> bombPhase{};
    /// The blast balls each bomb made (five), kept until the level is rebuilt.
    GroupArray<std::int32_t> bombParticleCount{};
    GroupArray<std::array<b2Body*, kParticlesPerBomb>> bombParticleBody{};
};

struct HorizontalMoverGroup {
    std::int32_t horizontalMoverCount = 0;
    GroupArray<b2Body*> horizontalMoverBody{};
    GroupArray<float> horizontalMoverBaseX{};
    GroupArray<float> horizontalMoverOffset{};
    GroupArray<float> horizontalMoverStep{};
};

struct VerticalMoverGroup {
    std::int32_t verticalMoverCount = 0;
    GroupArray<b2Body*> verticalMoverBody{};
    GroupArray<float> verticalMoverBaseY{};
    GroupArray<float> verticalMoverOffset{};
    GroupArray<float> verticalMoverStep{};
};

struct ClampGroup {
    std::int32_t clampCount = 0;
    GroupArray<b2Body*> clampBody{};
    GroupArray<std::uint8_t> clampMovesRight{};
};

struct GunGroup {
    std::int32_t gunCount = 0;
    GroupArray<b2Body*> gunBody{};
    GroupArray<std::int32_t> gunTick{};
    GroupArray<std::int32_t> gunPhase{};
    GroupArray<std::int32_t> gunBulletCount{};
    GroupArray<std::array<b2Body*, kBulletsPerGun>> gunBullets{};
};

struct MovingTeethGroup {
    std::int32_t movingTeethCount = 0;
    GroupArray<b2Body*> movingTeethBody{};
    GroupArray<std::int32_t> movingTeethRange{};
    GroupArray<float> movingTeethSpeed{};
    GroupArray<float> movingTeethTravel{};
};

struct TeethGroup {
    std::int32_t teethCount = 0;
    GroupArray<b2Body*> teethBody{};
};

struct GlueBlockGroup {
    std::int32_t glueBlockCount = 0;
    GroupArray<b2Body*> glueBlockBody{};
    GroupArray<std::int32_t> glueBlockPhase{};
    GroupArray<b2Joint*> glueJoint{};
};

struct RewardShellGroup {
    std::array<b2Body*, kShellCapacity> shellBody{};
    std::array<std::int32_t, kShellCapacity> shellMode{};
    std::array<b2Vec2, kShellCapacity> shellFrom{};
    std::array<b2Vec2, kShellCapacity> shellTo{};
};

struct LevelState : FlipTeethGroup,
                    RocketGroup,
                    TeleportGroup,
                    BombGroup,
                    HorizontalMoverGroup,
                    VerticalMoverGroup,
                    ClampGroup,
                    GunGroup,
                    MovingTeethGroup,
                    TeethGroup,
                    GlueBlockGroup,
                    RewardShellGroup {
    /// The hanging ropes of the level; emptied by every level load.
    std::vector<std::shared_ptr<VRope>> ropes;

    /// Counts the level loads of the process. Whatever was started for one level (an
    /// animation whose end moves a machine on) carries the number, so that an end arriving
    /// after the next load leaves the new level alone.
    std::uint32_t levelLoads = 0;

    /// The level load: every count to 0, every phase to 1, ticks, shell modes and flipped
    /// flags cleared, a new empty rope list, `levelLoads` counted on. Bodies, shell paths,
    /// rocket delays and the movers' arrays are left for the builder to write.
    void resetForLevelLoad();

    /// Empties every entry that holds `body`: the world calls it for each body it destroys,
    /// so no group keeps a handle to a body that is gone (readers skip empty entries).
    void forgetBody(const b2Body* body);
};

LevelState& levelState();

/// Whether `index` addresses one of `capacity` entries of `group`; an index outside is
/// logged and the caller must skip the write.
bool groupIndexInRange(int index, int capacity, const char* group);
