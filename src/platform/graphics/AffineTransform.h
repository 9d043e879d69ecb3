#pragma once

#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"

#include <optional>

namespace platform {

/// A 2-D affine transform acting on row vectors: (x, y) maps to
/// (a·x + c·y + tx, b·x + d·y + ty). `scaled`, `rotated` and `translated` apply their step
/// before this transform, as the phone's framework does (scaling the current transform of a
/// view by 0.5 undoes scaling it by 2).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    bool operator==(const AffineTransform&) const = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    /// Positive angles turn clockwise on screen (y grows downwards).
    static AffineTransform makeRotation(double angle);
    static AffineTransform makeTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }

    /// `first` then `second`.
    static AffineTransform concat(const AffineTransform& first, const AffineTransform& second);
    AffineTransform scaled(double sx, double sy) const { return concat(makeScale(sx, sy), *this); }
    AffineTransform rotated(double angle) const { return concat(makeRotation(angle), *this); }
    AffineTransform translated(double x, double y) const {
        return concat(makeTranslation(x, y), *this);
    }
    /// Nothing for a transform that squashes the plane (determinant 0).
    std::optional<AffineTransform> inverted() const;

    bool isIdentity() const { return *this == AffineTransform{}; }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    /// The bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const;
};

} // namespace platform
