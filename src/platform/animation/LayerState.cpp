/*
 * Reads and writes layer values by key path, testing the built-in names first and the custom
 * numbers last. The parts of a transform are not stored: get decomposes the matrix to find one,
 * and set decomposes it, changes the part and composes it again. Layer::presentation uses both
 * sides, with animations reading the shown value through get and their results going back through
 * set.
 */
#include "platform/animation/LayerState.h"

#include <cmath>

namespace platform {

namespace {
constexpr std::string_view kTransformPrefix = "transform.";

int axisIndex(std::string_view axis) {
    if (axis == "x")
        return 0;
    if (axis == "y")
        return 1;
    if (axis == "z")
        return 2;
    return -1;
}

const double* number(const AnimationValue& value) {
    return std::get_if<double>(&value);
}

// The sub-values of a transform, read and written through its decomposition.
std::optional<double> getTransformPart(const Transform3D& t, std::string_view part) {
    auto c = t.decompose();
    // The three axes are averaged, so scales of 1, 2 and 3 read as 2.
    if (part == "scale")
        return (c.scale[0] + c.scale[1] + c.scale[2]) / 3;
    if (part == "rotation")
        return c.rotation[2];
    // What remains must be a kind, a dot and an axis: "scale.x" splits into "scale" and axis 0.
    auto dot = part.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    int axis = axisIndex(part.substr(dot + 1));
    if (axis < 0)
        return std::nullopt;
    auto kind = part.substr(0, dot);
    if (kind == "scale")
        return c.scale[axis];
    if (kind == "rotation")
        return c.rotation[axis];
    if (kind == "translation")
        return c.translation[axis];
    return std::nullopt;
}

bool setTransformPart(Transform3D& t, std::string_view part, double v) {
    // Edits a copy of the parts; t is written only at the end, so each early false leaves it
    // untouched.
    auto c = t.decompose();
    if (part == "scale") {
        // A mirrored transform keeps its mirror.
        c.scale[0] = std::copysign(v, c.scale[0]);
        c.scale[1] = v;
        c.scale[2] = v;
    } else if (part == "rotation") {
        c.rotation[2] = v;
    } else {
        auto dot = part.find('.');
        if (dot == std::string_view::npos)
            return false;
        int axis = axisIndex(part.substr(dot + 1));
        auto kind = part.substr(0, dot);
        if (axis < 0)
            return false;
        if (kind == "scale")
            c.scale[axis] = v;
        else if (kind == "rotation")
            c.rotation[axis] = v;
        else if (kind == "translation")
            c.translation[axis] = v;
        else
            return false;
    }
    // The parts that were not named go back in as decompose gave them, so a new rotation.z keeps
    // the translation and the scale.
    t = Transform3D::compose(c);
    return true;
}
} // namespace

std::optional<AnimationValue> LayerState::get(std::string_view key) const {
    if (key == "position")
        return position;
    if (key == "position.x")
        return position.x;
    if (key == "position.y")
        return position.y;
    if (key == "bounds")
        return bounds;
    if (key == "bounds.size")
        return bounds.size;
    if (key == "bounds.origin")
        return bounds.origin;
    if (key == "anchorPoint")
        return anchorPoint;
    if (key == "opacity")
        return opacity;
    if (key == "zPosition")
        return zPosition;
    if (key == "transform")
        return transform;
    if (key.starts_with(kTransformPrefix)) {
        if (auto v = getTransformPart(transform, key.substr(kTransformPrefix.size())))
            return *v;
        return std::nullopt;
    }
    // The map's transparent std::less<> lets a string_view be looked up without building a string.
    // A custom number named like a built-in key is not reached, as those return earlier.
    if (auto it = numbers.find(key); it != numbers.end())
        return it->second;
    return std::nullopt;
}

bool LayerState::set(std::string_view key, const AnimationValue& value) {
    // Null when the value is not a number. The branches for number keys require it, so a Point
    // given for "opacity" falls through them all and ends at false.
    const double* n = number(value);
    if (key == "position") {
        // The comma expression assigns first and then returns true; a value of another kind skips
        // it and reaches the final false.
        if (auto* p = std::get_if<Point>(&value))
            return position = *p, true;
    } else if (key == "position.x" && n) {
        return position.x = *n, true;
    } else if (key == "position.y" && n) {
        return position.y = *n, true;
    } else if (key == "bounds") {
        if (auto* r = std::get_if<Rect>(&value))
            return bounds = *r, true;
    } else if (key == "bounds.size") {
        if (auto* s = std::get_if<Size>(&value))
            return bounds.size = *s, true;
    } else if (key == "bounds.origin") {
        if (auto* p = std::get_if<Point>(&value))
            return bounds.origin = *p, true;
    } else if (key == "anchorPoint") {
        if (auto* p = std::get_if<Point>(&value))
            return anchorPoint = *p, true;
    } else if (key == "opacity" && n) {
        return opacity = *n, true;
    } else if (key == "zPosition" && n) {
        return zPosition = *n, true;
    } else if (key == "transform") {
        if (auto* t = std::get_if<Transform3D>(&value))
            return transform = *t, true;
    } else if (key.starts_with(kTransformPrefix) && n) {
        return setTransformPart(transform, key.substr(kTransformPrefix.size()), *n);
    } else if (auto it = numbers.find(key); it != numbers.end() && n) {
        // Writes only a number that already exists; an animation of an undeclared key does not
        // create one here, unlike Layer::setValueForKey.
        return it->second = *n, true;
    }
    return false;
}

} // namespace platform
