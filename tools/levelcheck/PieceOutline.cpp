/*
 * Turns a physics body into convex polygons in screen points and measures how much of them falls
 * inside a rectangle. `of` gathers one polygon per solid fixture, and `areaInside` cuts each of
 * them with `clip` and adds up what `areaOf` finds left. The parts are measured one by one and
 * never merged, so where two fixtures of a body overlap, their shared area counts twice.
 */
#include "PieceOutline.h"

#include "shared/Units.h"

#include <box2d/box2d.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

// Sides of the polygon that stands for a round fixture: the area it leaves out is under
// 1 % of the circle.
constexpr int kRoundSides = 32;

platform::Point onScreen(const b2Vec2& world, float screenHeight) {
    ScreenPoint p = screenFromWorld(world, screenHeight);
    return {p.x, p.y};
}

// Keeps the part of `polygon` on the inner side of one edge of a rectangle.
PieceOutline::Polygon keepInside(const PieceOutline::Polygon& polygon,
                                 const std::function<double(platform::Point)>& inside) {
    // Walks the edges from a to b, the last one wrapping round to the first corner. A corner
    // exactly on the line (distance 0) is kept.
    PieceOutline::Polygon out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        platform::Point a = polygon[i];
        platform::Point b = polygon[(i + 1) % polygon.size()];
        double da = inside(a), db = inside(b);
        if (da >= 0)
            out.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            // The two distances lie on different sides of zero here, so the divisor is never 0.
            // With da = 3 and db = -1, t is 0.75: the crossing lies three quarters of the way from
            // a to b.
            double t = da / (da - db);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return out;
}

} // namespace

PieceOutline PieceOutline::of(const b2Body& body, float screenHeight) {
    PieceOutline outline;
    for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) {
        if (f->IsSensor())
            continue;
        Polygon polygon;
        if (f->GetType() == b2Shape::e_polygon) {
            auto* shape = static_cast<const b2PolygonShape*>(f->GetShape());
            for (int i = 0; i < shape->m_count; ++i)
                polygon.push_back(onScreen(body.GetWorldPoint(shape->m_vertices[i]), screenHeight));
        } else if (f->GetType() == b2Shape::e_circle) {
            auto* shape = static_cast<const b2CircleShape*>(f->GetShape());
            b2Vec2 centre = body.GetWorldPoint(shape->m_p);
            for (int i = 0; i < kRoundSides; ++i) {
                float turn = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / kRoundSides;
                b2Vec2 rim = centre + shape->m_radius * b2Vec2(std::cos(turn), std::sin(turn));
                polygon.push_back(onScreen(rim, screenHeight));
            }
        }
        // A fixture of any other shape leaves the polygon empty and adds no part.
        if (polygon.size() >= 3)
            outline.parts.push_back(std::move(polygon));
    }
    return outline;
}

double PieceOutline::area() const {
    double total = 0;
    for (const auto& polygon : parts)
        total += areaOf(polygon);
    return total;
}

double PieceOutline::areaInside(const platform::Rect& rect) const {
    double total = 0;
    for (const auto& polygon : parts)
        total += areaOf(clip(polygon, rect));
    return total;
}

double PieceOutline::areaOf(const Polygon& polygon) {
    // The shoelace sum: its sign depends on which way the corners run, so the absolute value is
    // taken. No corners give 0.
    double twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

PieceOutline::Polygon PieceOutline::clip(const Polygon& polygon, const platform::Rect& rect) {
    Polygon out = polygon;
    const double left = rect.minX(), right = rect.maxX(), top = rect.minY(), bottom = rect.maxY();
    // Each cut works on what the one before it left, and an empty polygon stays empty through the
    // rest.
    out = keepInside(out, [&](platform::Point p) { return p.x - left; });
    out = keepInside(out, [&](platform::Point p) { return right - p.x; });
    out = keepInside(out, [&](platform::Point p) { return p.y - top; });
    out = keepInside(out, [&](platform::Point p) { return bottom - p.y; });
    return out.size() >= 3 ? out : Polygon{};
}
