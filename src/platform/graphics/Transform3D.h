#pragma once

#include "platform/graphics/AffineTransform.h"

namespace platform {

/// A 4×4 transform of layers, acting on row vectors like `AffineTransform`. Drawing projects
/// it orthographically onto the screen, so a rotation of π about the vertical axis mirrors a
/// layer left to right and z only orders nothing.
struct Transform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

    bool operator==(const Transform3D&) const = default;

    static Transform3D identity() { return {}; }
    static Transform3D makeScale(double sx, double sy, double sz);
    static Transform3D makeTranslation(double tx, double ty, double tz);
    /// A rotation by `angle` about the axis (x, y, z).
    static Transform3D makeRotation(double angle, double x, double y, double z);
    static Transform3D fromAffine(const AffineTransform& t);

    /// `first` then `second`.
    static Transform3D concat(const Transform3D& first, const Transform3D& second);
    Transform3D scaled(double sx, double sy, double sz) const {
        return concat(makeScale(sx, sy, sz), *this);
    }
    Transform3D rotated(double angle, double x, double y, double z) const {
        return concat(makeRotation(angle, x, y, z), *this);
    }
    Transform3D translated(double tx, double ty, double tz) const {
        return concat(makeTranslation(tx, ty, tz), *this);
    }

    bool isIdentity() const { return *this == Transform3D{}; }
    /// The part that acts on the screen's plane.
    AffineTransform affine() const { return {m11, m12, m21, m22, m41, m42}; }

    /// Scale, rotation (Euler angles, applied x, then y, then z) and translation. A mirror
    /// (negative determinant) shows as a negative x scale. Shear is lost.
    struct Components {
        double translation[3] = {0, 0, 0};
        double scale[3] = {1, 1, 1};
        double rotation[3] = {0, 0, 0};
    };
    Components decompose() const;
    /// scale, then rotation about x, y and z, then translation.
    static Transform3D compose(const Components& components);
};

} // namespace platform
