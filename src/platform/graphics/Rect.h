/*
 * Describes rectangles whose size may be negative, and answers questions about their edges,
 * overlap and combination. The edge methods sort the two ends of each axis, and the tests and most
 * derived rectangles go through them, so a flipped rectangle behaves like its upright equal.
 */
#pragma once

#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"

#include <algorithm>
#include <cmath>

namespace platform {

/// A rectangle: origin (top-left for a positive size) and size, in points.
struct Rect {
    Point origin;
    Size size;

    static Rect make(double x, double y, double width, double height) {
        return {{x, y}, {width, height}};
    }
    bool operator==(const Rect&) const = default;

    // With origin 10 and width -4 the rectangle runs from 6 to 10, so `minX` is 6.
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return std::fabs(size.width); }
    double height() const { return std::fabs(size.height); }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }

    /// Whether `p` lies inside; the right and bottom edges are outside.
    bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    // Shared edges count as inside here, unlike in the point test, so a rectangle contains itself.
    bool contains(const Rect& r) const {
        return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }
    // Strict comparisons: rectangles that only touch along an edge do not intersect.
    bool intersects(const Rect& r) const {
        return r.minX() < maxX() && minX() < r.maxX() && r.minY() < maxY() && minY() < r.maxY();
    }
    Rect offsetBy(double dx, double dy) const {
        return make(origin.x + dx, origin.y + dy, size.width, size.height);
    }
    // Both sides move, so a width of 10 inset by 2 becomes 6; negative amounts enlarge.
    Rect insetBy(double dx, double dy) const {
        return make(minX() + dx, minY() + dy, width() - 2 * dx, height() - 2 * dy);
    }
    // An empty rectangle still counts by its position: a zero one at (0, 0) stretches the result
    // to the origin.
    Rect unionWith(const Rect& r) const {
        double x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
        return make(x0, y0, std::max(maxX(), r.maxX()) - x0, std::max(maxY(), r.maxY()) - y0);
    }
    /// The smallest rectangle of whole points that holds this one.
    Rect integral() const {
        // The far edge is rounded, not the width: x 1.5 and width 2 reach 3.5, giving 1 to 4, a
        // width of 3.
        double x0 = std::floor(minX()), y0 = std::floor(minY());
        return make(x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0);
    }
};

} // namespace platform
