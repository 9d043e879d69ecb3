/*
 * Draws through `arc4random` and `arc4randomUniform` advance one generator and `random` another,
 * so neither sequence shifts the other; both are built on first use, even when that is `seed`.
 */
#include "platform/foundation/Random.h"

#include <random>

namespace platform {

namespace {
struct Sources {
    std::mt19937 wide;
    std::mt19937 narrow;
    Sources() {
        std::random_device device;
        wide.seed(device());
        narrow.seed(device());
    }
};
Sources& sources() {
    static Sources s;
    return s;
}
} // namespace

std::uint32_t Random::arc4random() {
    return static_cast<std::uint32_t>(sources().wide());
}

std::uint32_t Random::arc4randomUniform(std::uint32_t upperBound) {
    // Otherwise 0 - 1 would wrap to 4294967295 and the draw would span all 32-bit values.
    if (upperBound == 0)
        return 0;
    std::uniform_int_distribution<std::uint32_t> pick(0, upperBound - 1);
    return pick(sources().wide);
}

long Random::random() {
    // Dropping the lowest bit turns 0xFFFFFFFF into 0x7FFFFFFF, so the result is never negative.
    return static_cast<long>(sources().narrow() >> 1);
}

void Random::seed(std::uint64_t seed) {
    sources().wide.seed(static_cast<std::mt19937::result_type>(seed));
    // Only the seed's low 32 bits count; without the XOR, `random` would repeat `arc4random`
    // halved.
    sources().narrow.seed(static_cast<std::mt19937::result_type>(seed ^ 0x9e3779b97f4a7c15ULL));
}

} // namespace platform
