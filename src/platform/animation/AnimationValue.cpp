/*
 * Blends and adds animation values that may be a number, point, size, rectangle or transform. Both
 * functions return nothing when the two values differ in kind, then test the kinds in turn and
 * treat what remains as a transform. Plain kinds work component by component, while transforms
 * need their own rules.
 */
#include "platform/animation/AnimationValue.h"

namespace platform {

namespace {
// Does not clamp t, so a value beyond 1 overshoots: 10 to 20 at 1.2 gives 22.
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
} // namespace

std::optional<AnimationValue> interpolate(const AnimationValue& from, const AnimationValue& to,
                                          double t) {
    // The std::get calls on the second value below rely on this check; they would throw on another
    // kind.
    if (from.index() != to.index())
        return std::nullopt;
    if (auto* a = std::get_if<double>(&from))
        return lerp(*a, std::get<double>(to), t);
    if (auto* a = std::get_if<Point>(&from)) {
        auto& b = std::get<Point>(to);
        return Point{lerp(a->x, b.x, t), lerp(a->y, b.y, t)};
    }
    if (auto* a = std::get_if<Size>(&from)) {
        auto& b = std::get<Size>(to);
        return Size{lerp(a->width, b.width, t), lerp(a->height, b.height, t)};
    }
    if (auto* a = std::get_if<Rect>(&from)) {
        auto& b = std::get<Rect>(to);
        return Rect::make(lerp(a->origin.x, b.origin.x, t), lerp(a->origin.y, b.origin.y, t),
                          lerp(a->size.width, b.size.width, t),
                          lerp(a->size.height, b.size.height, t));
    }
    const auto& a = std::get<Transform3D>(from);
    const auto& b = std::get<Transform3D>(to);
    // The ends come back exactly as given, without rounding from decompose and compose. Unlike the
    // plain kinds, a transform therefore stops at its ends when t leaves the range 0 to 1.
    if (a == b || t <= 0)
        return a;
    if (t >= 1)
        return b;
    // Translation, scale and rotation are blended separately and then rebuilt, so a turn does not
    // distort the scale as blending raw matrix entries would.
    auto ca = a.decompose(), cb = b.decompose();
    Transform3D::Components c;
    for (int i = 0; i < 3; ++i) {
        c.translation[i] = lerp(ca.translation[i], cb.translation[i], t);
        c.scale[i] = lerp(ca.scale[i], cb.scale[i], t);
        c.rotation[i] = lerp(ca.rotation[i], cb.rotation[i], t);
    }
    return Transform3D::compose(c);
}

std::optional<AnimationValue> addValues(const AnimationValue& a, const AnimationValue& b) {
    if (a.index() != b.index())
        return std::nullopt;
    if (auto* x = std::get_if<double>(&a))
        return *x + std::get<double>(b);
    if (auto* x = std::get_if<Point>(&a))
        return *x + std::get<Point>(b);
    if (auto* x = std::get_if<Size>(&a)) {
        auto& y = std::get<Size>(b);
        return Size{x->width + y.width, x->height + y.height};
    }
    if (auto* x = std::get_if<Rect>(&a)) {
        auto& y = std::get<Rect>(b);
        return Rect::make(x->origin.x + y.origin.x, x->origin.y + y.origin.y,
                          x->size.width + y.size.width, x->size.height + y.size.height);
    }
    // Transforms are combined by concatenation, not by summing entries. The order matters: b goes
    // in first, and swapping the arguments generally gives another result.
    return Transform3D::concat(std::get<Transform3D>(b), std::get<Transform3D>(a));
}

} // namespace platform
