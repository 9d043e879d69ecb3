#pragma once

#include "platform/animation/Animation.h"

namespace platform {

/// An animation of one key path from one value to another. A missing `fromValue` starts from
/// the value shown underneath at each moment (the presentation value); a missing `toValue`
/// ends there. `byValue` adds to whichever end is given.
class BasicAnimation : public Animation {
public:
    static std::shared_ptr<BasicAnimation> make(std::string keyPath);
    std::shared_ptr<Animation> clone() const override;

    std::optional<AnimationValue> fromValue;
    std::optional<AnimationValue> toValue;
    std::optional<AnimationValue> byValue;

    std::optional<AnimationValue> valueAt(double progress,
                                          const LayerState& current) const override;
};

} // namespace platform
