#pragma once

#include <functional>

namespace platform {

class View;

/// Block-based view animations. Changes to a view's center, frame, bounds, alpha and
/// transform made inside `animations` take effect in the model at once and are shown moving
/// there: one layer animation per changed property, keyed by its key path, from the value
/// before the change (the value shown at that moment with `BeginFromCurrentState`, else the
/// old model value).
///
/// `completion(finished)` runs once, when every animation of the block has stopped;
/// finished is true only if all of them completed. It is called at the end time, from the
/// run loop, or synchronously when the last of them is removed. A new animation of the same
/// property of a view replaces the running one, whose completion then gets false. A block
/// that changes nothing (or a duration of 0) completes with true on the next run-loop turn.
/// Unless `AllowUserInteraction` is given, the animated views take no touches meanwhile.
class ViewAnimation {
public:
    using Options = unsigned;
    static constexpr Options kNone = 0;
    static constexpr Options kAllowUserInteraction = 1u << 1;
    static constexpr Options kBeginFromCurrentState = 1u << 2;
    static constexpr Options kRepeat = 1u << 3;
    static constexpr Options kAutoreverse = 1u << 4;
    static constexpr Options kCurveEaseInOut = 0u << 16;
    static constexpr Options kCurveEaseIn = 1u << 16;
    static constexpr Options kCurveEaseOut = 2u << 16;
    static constexpr Options kCurveLinear = 3u << 16;

    static void animate(double duration, double delay, Options options,
                        const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = {});
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = {});
    /// Runs `changes` with no animation, even inside an animation block.
    static void performWithoutAnimation(const std::function<void()>& changes);

    /// Called by views before a property changes.
    static void willChange(View& view, const char* keyPath);
};

} // namespace platform
