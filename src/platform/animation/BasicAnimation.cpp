/*
 * Resolves both ends of the animation on demand and blends them with interpolate. An end that was
 * not given is read from the state passed in, so equal progress can give different results.
 */
#include "platform/animation/BasicAnimation.h"

namespace platform {

std::shared_ptr<BasicAnimation> BasicAnimation::make(std::string keyPath) {
    auto animation = std::make_shared<BasicAnimation>();
    animation->keyPath = std::move(keyPath);
    return animation;
}

std::shared_ptr<Animation> BasicAnimation::clone() const {
    return std::make_shared<BasicAnimation>(*this);
}

std::optional<AnimationValue> BasicAnimation::valueAt(double progress,
                                                      const LayerState& current) const {
    auto shown = current.get(keyPath);
    std::optional<AnimationValue> from = fromValue;
    std::optional<AnimationValue> to = toValue;
    // A start of 2 and a byValue of 3 end at 5; with neither end given, a shown 10 runs to 13.
    if (byValue) {
        if (from && !to)
            to = addValues(*from, *byValue);
        else if (!from && !to && shown) {
            from = shown;
            to = addValues(*shown, *byValue);
        }
    }
    if (!from)
        from = shown;
    if (!to)
        to = shown;
    if (!from || !to)
        return std::nullopt;
    // Numbers given for a number key may come as any numeric kind; the kinds must agree.
    return interpolate(*from, *to, progress);
}

} // namespace platform
