#pragma once

#include <cstdint>
#include <memory>

class b2Body;
namespace platform {
class ImageView;
}

/// The jar of the level or title scene in play, its ground box and the fish inside it.
struct JarScene {
    /// The jar's body; null whenever there is no live jar (a reward level, a lost jar, a
    /// torn-down world), so every reader must check it.
    b2Body* jarBody = nullptr;
    /// The invisible static box the jar must land on.
    b2Body* groundBoxBody = nullptr;
    /// The water and the fish inside the jar view; owned here, replaced by the next jar.
    std::shared_ptr<platform::ImageView> jarWaterView;
    std::shared_ptr<platform::ImageView> jarFishView;
    /// A `FishAnim`.
    std::int32_t fishAnimState = 0;
    /// A `FishMood`.
    std::int32_t fishMood = 0;
    /// 1 while a built level runs and its jar has not been lost.
    std::uint8_t levelInPlay = 0;
};

JarScene& jarScene();
