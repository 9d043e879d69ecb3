/*
 * Gives 2D points value arithmetic, so that path sampling can blend them by weights and measure
 * the distance between two as the length of their difference.
 */
#pragma once

#include <cmath>

namespace platform {

/// A point in points, y growing downwards.
struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    Point operator*(double s) const { return {x * s, y * s}; }
    double length() const { return std::hypot(x, y); }
    static double distance(Point a, Point b) { return (a - b).length(); }
};

} // namespace platform
