/*
 * Turns progress into a value, from the path when one is set and not empty, otherwise from the
 * pair of values whose key times surround the progress.
 */
#include "platform/animation/KeyframeAnimation.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::make(std::string keyPath) {
    auto animation = std::make_shared<KeyframeAnimation>();
    animation->keyPath = std::move(keyPath);
    return animation;
}

std::shared_ptr<Animation> KeyframeAnimation::clone() const {
    return std::make_shared<KeyframeAnimation>(*this);
}

std::optional<AnimationValue> KeyframeAnimation::valueAt(double progress,
                                                         const LayerState& current) const {
    (void)current;
    progress = std::clamp(progress, 0.0, 1.0);
    if (path && !path->isEmpty()) {
        switch (calculationMode) {
        case CalculationMode::Paced:
            return path->pointAtLengthFraction(progress);
        case CalculationMode::Discrete: {
            // A path of n segments has n + 1 stops sharing the time equally. With 4 segments,
            // progress 0.5 gives floor(2.5) = 2, the end of the second segment; min keeps progress
            // 1 at stop 4, not 5.
            auto n = static_cast<double>(path->segmentCount());
            auto index = std::min(std::floor(progress * (n + 1)), n);
            return index == 0 ? path->startPoint()
                              : path->pointOnSegment(static_cast<std::size_t>(index) - 1, 1);
        }
        case CalculationMode::Linear:
            return path->pointAtSegmentFraction(progress);
        }
    }
    if (values.empty())
        return std::nullopt;
    if (values.size() == 1)
        return values.front();
    std::vector<double> times = keyTimes;
    // At least two values remain here, so the divisor below is not zero.
    if (times.size() != values.size()) {
        times.clear();
        for (std::size_t i = 0; i < values.size(); ++i)
            times.push_back(static_cast<double>(i) / static_cast<double>(values.size() - 1));
    }
    // The search ends at the last pair at the latest, so i + 1 stays a valid index.
    std::size_t i = 0;
    while (i + 2 < values.size() && progress >= times[i + 1])
        ++i;
    if (calculationMode == CalculationMode::Discrete)
        return progress >= times[i + 1] ? values[i + 1] : values[i];
    double span = times[i + 1] - times[i];
    // Equal key times leave no span to divide by, so the later value is taken. The clamp holds the
    // first value until the first key time.
    double t = span > 0 ? (progress - times[i]) / span : 1;
    return interpolate(values[i], values[i + 1], std::clamp(t, 0.0, 1.0));
}

} // namespace platform
