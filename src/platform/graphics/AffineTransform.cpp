/*
 * Composes, inverts and applies plane transforms as pure functions of their inputs.
 */
#include "platform/graphics/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace platform {

// A quarter turn takes (1, 0) to (0, 1), which is downwards on screen.
AffineTransform AffineTransform::makeRotation(double angle) {
    double s = std::sin(angle), co = std::cos(angle);
    return {co, s, -s, co, 0, 0};
}

// t1's translation passes through t2's linear part: moving by 10, then scaling by 2, gives tx =
// 20; the other order gives 10.
AffineTransform AffineTransform::concat(const AffineTransform& t1, const AffineTransform& t2) {
    return {t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

std::optional<AffineTransform> AffineTransform::inverted() const {
    double det = a * d - b * c;
    if (std::fabs(det) < 1e-12)
        return std::nullopt;
    AffineTransform r{d / det, -b / det, -c / det, a / det, 0, 0};
    // Uses the inverse's linear part set just above: scale 2 with tx 10 gives -(10 × 0.5) = -5.
    r.tx = -(tx * r.a + ty * r.c);
    r.ty = -(tx * r.b + ty * r.d);
    return r;
}

// A rotation can make any corner the outermost, so all four are mapped.
Rect AffineTransform::apply(const Rect& r) const {
    Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                  apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Point& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

} // namespace platform
