/*
 * Builds a curve segment by segment and answers where a point lies along it. Each added segment
 * starts at `current` and moves it to its own end, so the order of calls shapes the path.
 * Positions come either straight from a segment's Bézier formula or, for even speed, from a table
 * of distances between sampled points. With no segments, the point queries return `current`.
 */
#include "platform/graphics/Path.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr std::size_t kSamplesPerSegment = 64;
}

// Only moves made before the first segment set `start`; later ones change just where the next
// segment begins.
void Path::moveTo(Point p) {
    if (segments.empty())
        start = p;
    current = p;
}

void Path::addLineTo(Point p) {
    segments.push_back({1, current, current, p, p});
    current = p;
}

void Path::addQuadCurveTo(Point control, Point end) {
    segments.push_back({2, current, control, control, end});
    current = end;
}

void Path::addCurveTo(Point control1, Point control2, Point end) {
    segments.push_back({3, current, control1, control2, end});
    current = end;
}

Point Path::pointOnSegment(std::size_t index, double t) const {
    if (segments.empty())
        return current;
    // An index past the end falls back to the last segment.
    const Segment& s = segments[std::min(index, segments.size() - 1)];
    t = std::clamp(t, 0.0, 1.0);
    double u = 1 - t;
    switch (s.order) {
    case 1:
        return s.p0 * u + s.p1 * t;
    case 2:
        return s.p0 * (u * u) + s.c1 * (2 * u * t) + s.p1 * (t * t);
    default:
        return s.p0 * (u * u * u) + s.c1 * (3 * u * u * t) + s.c2 * (3 * u * t * t) +
               s.p1 * (t * t * t);
    }
}

Point Path::pointAtSegmentFraction(double f) const {
    if (segments.empty())
        return current;
    f = std::clamp(f, 0.0, 1.0);
    double scaled = f * static_cast<double>(segments.size());
    // With 4 segments, f = 0.625 scales to 2.5: segment 2 at t = 0.5. At f = 1 the index would be
    // 4, so it is held at 3 and t becomes 1.
    auto index = std::min(static_cast<std::size_t>(scaled), segments.size() - 1);
    return pointOnSegment(index, scaled - static_cast<double>(index));
}

std::vector<Point> Path::samples(std::size_t perSegment) const {
    std::vector<Point> points;
    points.push_back(segments.empty() ? current : segments.front().p0);
    // `k` starts at 1 because the previous segment's last sample already stands for the joint.
    for (std::size_t i = 0; i < segments.size(); ++i)
        for (std::size_t k = 1; k <= perSegment; ++k)
            points.push_back(pointOnSegment(i, static_cast<double>(k) / perSegment));
    return points;
}

// Adds up straight chords between samples, so a curve comes out very slightly short.
double Path::length() const {
    auto points = samples(kSamplesPerSegment);
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += Point::distance(points[i - 1], points[i]);
    return total;
}

Point Path::pointAtLengthFraction(double f) const {
    if (segments.empty())
        return current;
    auto points = samples(kSamplesPerSegment);
    std::vector<double> cumulative(points.size(), 0);
    for (std::size_t i = 1; i < points.size(); ++i)
        cumulative[i] = cumulative[i - 1] + Point::distance(points[i - 1], points[i]);
    double target = std::clamp(f, 0.0, 1.0) * cumulative.back();
    // Finds the first sample at or beyond the target, then interpolates from the one before. With
    // distances 0, 4, 10 and target 7, i is 2 and t is 0.5. A target of 0 returns early, which
    // keeps `i - 1` valid.
    auto it = std::lower_bound(cumulative.begin(), cumulative.end(), target);
    if (it == cumulative.begin())
        return points.front();
    if (it == cumulative.end())
        return points.back();
    auto i = static_cast<std::size_t>(it - cumulative.begin());
    double span = cumulative[i] - cumulative[i - 1];
    double t = span > 0 ? (target - cumulative[i - 1]) / span : 0;
    return points[i - 1] * (1 - t) + points[i] * t;
}

} // namespace platform
