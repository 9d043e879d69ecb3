#pragma once

#include "platform/graphics/Rect.h"

#include <vector>

class b2Body;

/// The outline of a piece on the screen, as a finger meets it: the polygons of its body's
/// solid fixtures in screen points (a round fixture as a polygon of many sides), and how much
/// of it lies inside a rectangle such as a button's frame.
class PieceOutline {
public:
    /// A convex polygon in screen points, its corners in order.
    using Polygon = std::vector<platform::Point>;

    /// The outline of `body` as it stands, on a screen `screenHeight` points high.
    static PieceOutline of(const b2Body& body, float screenHeight);

    /// The area of the whole outline, in square points.
    double area() const;
    /// The area of the outline that lies inside `rect`, in square points.
    double areaInside(const platform::Rect& rect) const;

    const std::vector<Polygon>& polygons() const { return parts; }

    /// The area of a convex polygon.
    static double areaOf(const Polygon& polygon);
    /// The part of a convex polygon inside `rect` (empty when they do not meet).
    static Polygon clip(const Polygon& polygon, const platform::Rect& rect);

private:
    std::vector<Polygon> parts;
};
