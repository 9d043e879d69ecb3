#pragma once

#include "platform/animation/Animation.h"
#include "platform/graphics/Path.h"

#include <vector>

namespace platform {

/// How a key-frame animation spreads its time: `Linear` gives each segment (or each pair of
/// values) an equal share, `Paced` moves at an even speed along the path, `Discrete` jumps.
enum class CalculationMode { Linear, Paced, Discrete };

/// An animation through several values, or of "position" along a path.
class KeyframeAnimation : public Animation {
public:
    static std::shared_ptr<KeyframeAnimation> make(std::string keyPath);
    std::shared_ptr<Animation> clone() const override;

    /// When set, the animation follows the path and `values` are ignored.
    std::optional<Path> path;
    std::vector<AnimationValue> values;
    /// Fractions 0…1 of the duration at which each value is reached; even when empty.
    std::vector<double> keyTimes;
    CalculationMode calculationMode = CalculationMode::Linear;

    std::optional<AnimationValue> valueAt(double progress,
                                          const LayerState& current) const override;
};

} // namespace platform
