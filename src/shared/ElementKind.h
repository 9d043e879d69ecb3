#pragma once

#include <cstdint>

/// What an element is. Every element view carries its kind as its tag, and every rule that
/// meets a body in the world learns the element's kind from that tag; a body without a view
/// is `None`. A tag may change in play (a tapped bottle cracks, a used teleport exit becomes
/// a block).
enum class ElementKind : std::int32_t {
    None = 0,
    Block = 1,
    StaticBox = 2,
    Ice = 3,
    Teeth = 4,
    FlipTeeth = 5,
    FixedBlock = 6,
    HorizontalBar = 7,
    TeleportBox = 8,
    TeleportHidden = 9,
    Rocket = 10,
    Bomb = 11,
    BombHidden = 12,
    VerticalBar = 13,
    Gun = 14,
    Clamp = 15,
    DraggableTeeth = 16,
    MovingTeeth = 17,
    Bullet = 18,
    BombParticle = 19,
    TitleBlock1 = 20,
    TitleBlock2 = 21,
    TitleBlock3 = 22,
    TitleBlock4 = 23,
    BarHolder1 = 24,
    BarHolder2 = 25,
    WineBottle = 26,
    CrackedBottle = 27,
    ParachuteBlock = 28,
    GlueBlock = 29,
    Jar = 100,
    RewardShell = 200,
};

constexpr std::int32_t tagOf(ElementKind kind) {
    return static_cast<std::int32_t>(kind);
}
