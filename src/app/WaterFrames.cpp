#include "app/WaterFrames.h"

#include "platform/graphics/Image.h"

#include <string>
#include <utility>

namespace {
// A frame shows 0.1 s: kept a frame beyond the cycle, the next cycle's request comes first.
constexpr double kKeptSeconds = WaterFrames::kCycleSeconds + 0.1;
} // namespace

WaterFrames::WaterFrames(std::string suffix) : nameSuffix(std::move(suffix)) {
}

const std::shared_ptr<const platform::Image>& WaterFrames::frame(int n) {
    auto& slot = frames[static_cast<std::size_t>(n - 1)];
    if (!slot)
        slot = platform::Image::named("Water100" + std::string(n < 10 ? "0" : "") +
                                      std::to_string(n) + nameSuffix);
    return slot;
}

const std::shared_ptr<const platform::Image>& WaterFrames::show(int n) {
    if (n < 1 || n > kCount)
        n = 1;
    // A cycle starts; or the water starts again mid-cycle after a rest (a level's results)
    // in which its frames were let go of.
    const auto& shown = frame(n);
    if (n == 1 || (!shown->bitmap() && !shown->decodeFailed()))
        for (int i = 1; i <= kCount; ++i)
            platform::Image::prefetch(frame(i), kKeptSeconds);
    return shown;
}
