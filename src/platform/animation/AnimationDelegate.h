#pragma once

#include <memory>

namespace platform {

class Animation;

/// Told when an animation starts and stops. Both calls come on the main thread from the run
/// loop's animation source, or synchronously from a removal; they receive the copy stored on
/// the layer, which may be kept and added again. Either call may add or remove layers and
/// animations.
class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    /// When the layer's time reaches the animation's begin time (after its delay).
    virtual void animationDidStart(const std::shared_ptr<const Animation>& animation) {
        (void)animation;
    }
    /// Exactly once per added animation: `finished` is true when it completed all its passes
    /// (reported at its end time), false when it was taken off first (removed, replaced
    /// under its key, or its layer left the tree), reported at once.
    virtual void animationDidStop(const std::shared_ptr<const Animation>& animation,
                                  bool finished) {
        (void)animation;
        (void)finished;
    }
};

} // namespace platform
