#pragma once

#include <cstdint>

namespace platform {

/// The game's two random sources: a 32-bit one (as `arc4random`) and a 31-bit one (as
/// `random()`). Seeded from the system at start; tests seed them for repeatable runs.
/// Main thread only.
class Random {
public:
    static std::uint32_t arc4random();
    /// Uniform in [0, upperBound); 0 when upperBound is 0.
    static std::uint32_t arc4randomUniform(std::uint32_t upperBound);
    /// In [0, 2^31 − 1].
    static long random();
    static void seed(std::uint64_t seed);
};

} // namespace platform
