#pragma once

#include "platform/animation/AnimationValue.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The animatable values of a layer: its model values, or the values shown at some moment
/// (the presentation). Key paths read and write single values: "position", "position.x",
/// "bounds", "bounds.size", "anchorPoint", "opacity", "zPosition", "transform",
/// "transform.scale" (all three axes), "transform.scale.x/y/z", "transform.rotation" (= z),
/// "transform.rotation.x/y/z", "transform.translation.x/y/z", and any custom number a
/// layer kind declares (a sprite sheet's "sampleIndex").
struct LayerState {
    Rect bounds;
    Point position;
    Point anchorPoint{0.5, 0.5};
    double opacity = 1;
    double zPosition = 0;
    Transform3D transform;
    std::map<std::string, double, std::less<>> numbers;

    /// Nothing for a key path this state does not hold.
    std::optional<AnimationValue> get(std::string_view keyPath) const;
    /// False (and nothing changed) for an unknown key path or a value of the wrong kind.
    bool set(std::string_view keyPath, const AnimationValue& value);
};

} // namespace platform
