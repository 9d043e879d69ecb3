#pragma once

#include <array>
#include <cstdint>

class b2Body;

/// The reward shells knocked in a reward level, in the order they were hit.
struct CollectedShells {
    std::int32_t collectedShellCount = 0;
    std::array<b2Body*, 6> collectedShellBody{};
    std::array<std::uint8_t, 6> collectedShellNew{};
    /// The `ElementKind` of what hit the shell: a block earns its points, teeth do not.
    std::array<std::int32_t, 6> collectedShellHitterKind{};
};

CollectedShells& collectedShells();
