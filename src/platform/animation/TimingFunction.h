#pragma once

namespace platform {

/// A timing curve: a cubic Bézier from (0, 0) to (1, 1) with two control points, mapping
/// the fraction of time elapsed to the fraction of the change shown.
class TimingFunction {
public:
    TimingFunction(double c1x, double c1y, double c2x, double c2y)
        : x1(c1x), y1(c1y), x2(c2x), y2(c2y) {}

    static TimingFunction linear() { return {0, 0, 1, 1}; }
    static TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    static TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }

    /// The curve's y at time fraction `t` (clamped to 0…1).
    double evaluate(double t) const;
    bool isLinear() const { return x1 == y1 && x2 == y2; }

private:
    double x1, y1, x2, y2;
};

} // namespace platform
