#pragma once

#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/Size.h"
#include "platform/graphics/Transform3D.h"

#include <optional>
#include <variant>

namespace platform {

/// A value an animation moves through: a number ("opacity", "sampleIndex",
/// "transform.scale", …), a point ("position"), a size, a rectangle ("bounds") or a
/// transform ("transform").
using AnimationValue = std::variant<double, Point, Size, Rect, Transform3D>;

/// The value at fraction `t` between `from` and `to`: numbers, points, sizes and rectangles
/// linearly; transforms through their scale, rotation and translation. Nothing when the two
/// are of different kinds.
std::optional<AnimationValue> interpolate(const AnimationValue& from, const AnimationValue& to,
                                          double t);
/// `a` + `b` for the additive "by" value of an animation; transforms concatenate.
std::optional<AnimationValue> addValues(const AnimationValue& a, const AnimationValue& b);

} // namespace platform
