#pragma once

#include "platform/graphics/Point.h"

#include <vector>

namespace platform {

/// An open path of line, quadratic and cubic segments, for key-frame animations along a
/// curve. A path starts at its first `moveTo`; a segment added before any move starts at
/// (0, 0).
class Path {
public:
    void moveTo(Point p);
    void addLineTo(Point p);
    void addQuadCurveTo(Point control, Point end);
    void addCurveTo(Point control1, Point control2, Point end);

    bool isEmpty() const { return segments.empty(); }
    std::size_t segmentCount() const { return segments.size(); }
    Point startPoint() const { return start; }
    Point currentPoint() const { return current; }

    /// The point at parameter `t` (0 to 1) of segment `index`.
    Point pointOnSegment(std::size_t index, double t) const;
    /// The point at fraction `f` of the path, each segment taking an equal share.
    Point pointAtSegmentFraction(double f) const;
    /// The point at fraction `f` of the path's length (even speed along the curve).
    Point pointAtLengthFraction(double f) const;
    double length() const;

private:
    struct Segment {
        int order = 1; // 1 line, 2 quadratic, 3 cubic
        Point p0, c1, c2, p1;
    };
    std::vector<Point> samples(std::size_t perSegment) const;

    std::vector<Segment> segments;
    Point start;
    Point current;
};

} // namespace platform
