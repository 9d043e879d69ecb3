/*
 * Eases a fraction along a cubic curve: it searches for the parameter t whose x matches the input,
 * then returns the curve's y there.
 */
#include "platform/animation/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
double bezier(double t, double p1, double p2) {
    double u = 1 - t;
    // The end points are fixed at 0 and 1, so the first term vanishes and the last has weight 1.
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}
double bezierSlope(double t, double p1, double p2) {
    double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}
} // namespace

double TimingFunction::evaluate(double x) const {
    x = std::clamp(x, 0.0, 1.0);
    if (isLinear() || x == 0 || x == 1)
        return x;
    // Solve bezier_x(t) = x: Newton steps, then bisection if they do not settle.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        double error = bezier(t, x1, x2) - x;
        if (std::fabs(error) < 1e-9)
            return bezier(t, y1, y2);
        double slope = bezierSlope(t, x1, x2);
        // Dividing by a nearly flat slope would throw t far off, so bisection takes over.
        if (std::fabs(slope) < 1e-9)
            break;
        t = std::clamp(t - error / slope, 0.0, 1.0);
    }
    // Halving relies on x rising with t: a value below x moves lo up to t, otherwise hi comes
    // down.
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 60; ++i) {
        double value = bezier(t, x1, x2);
        if (std::fabs(value - x) < 1e-10)
            break;
        (value < x ? lo : hi) = t;
        t = (lo + hi) / 2;
    }
    return bezier(t, y1, y2);
}

} // namespace platform
