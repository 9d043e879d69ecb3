/*
 * Builds, multiplies and takes apart 4 x 4 transforms. Points are row vectors, so translation sits
 * in the fourth row and the left factor of a product applies first. `decompose` splits a matrix
 * into scale, three rotation angles and translation, and `compose` puts them together again; the
 * two depend on the same order of steps and must change together.
 */
#include "platform/graphics/Transform3D.h"

#include <algorithm>
#include <cmath>

namespace platform {

Transform3D Transform3D::makeScale(double sx, double sy, double sz) {
    Transform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

Transform3D Transform3D::makeTranslation(double tx, double ty, double tz) {
    Transform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

Transform3D Transform3D::makeRotation(double angle, double x, double y, double z) {
    double len = std::sqrt(x * x + y * y + z * z);
    // An axis of almost no length has no direction to normalise, so a default transform is
    // returned instead of dividing by it.
    if (len < 1e-12)
        return {};
    x /= len;
    y /= len;
    z /= len;
    double s = std::sin(angle), c = std::cos(angle), k = 1 - c;
    Transform3D t;
    t.m11 = c + x * x * k;
    // A quarter turn about z gives m12 = 1 and m21 = -1, which takes (1, 0) to (0, 1).
    t.m12 = x * y * k + z * s;
    t.m13 = x * z * k - y * s;
    t.m21 = x * y * k - z * s;
    t.m22 = c + y * y * k;
    t.m23 = y * z * k + x * s;
    t.m31 = x * z * k + y * s;
    t.m32 = y * z * k - x * s;
    t.m33 = c + z * z * k;
    return t;
}

Transform3D Transform3D::fromAffine(const AffineTransform& a) {
    Transform3D t;
    t.m11 = a.a;
    t.m12 = a.b;
    t.m21 = a.c;
    t.m22 = a.d;
    t.m41 = a.tx;
    t.m42 = a.ty;
    return t;
}

// Applies `p`, then `q`. Scaling by 2 and then moving by 10 takes x = 1 to 12; the other way round
// gives 22.
Transform3D Transform3D::concat(const Transform3D& p, const Transform3D& q) {
    const double a[4][4] = {{p.m11, p.m12, p.m13, p.m14},
                            {p.m21, p.m22, p.m23, p.m24},
                            {p.m31, p.m32, p.m33, p.m34},
                            {p.m41, p.m42, p.m43, p.m44}};
    const double b[4][4] = {{q.m11, q.m12, q.m13, q.m14},
                            {q.m21, q.m22, q.m23, q.m24},
                            {q.m31, q.m32, q.m33, q.m34},
                            {q.m41, q.m42, q.m43, q.m44}};
    double r[4][4] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return {r[0][0], r[0][1], r[0][2], r[0][3], r[1][0], r[1][1], r[1][2], r[1][3],
            r[2][0], r[2][1], r[2][2], r[2][3], r[3][0], r[3][1], r[3][2], r[3][3]};
}

Transform3D::Components Transform3D::decompose() const {
    Components c;
    c.translation[0] = m41;
    c.translation[1] = m42;
    c.translation[2] = m43;
    double rows[3][3] = {{m11, m12, m13}, {m21, m22, m23}, {m31, m32, m33}};
    for (int i = 0; i < 3; ++i) {
        // Scale is applied before rotation, so each row is a unit rotation row times its scale,
        // and the row's length is that scale.
        c.scale[i] =
            std::sqrt(rows[i][0] * rows[i][0] + rows[i][1] * rows[i][1] + rows[i][2] * rows[i][2]);
        if (c.scale[i] > 1e-12)
            for (double& v : rows[i])
                v /= c.scale[i];
    }
    double det = rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
                 rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
                 rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
    // A negative determinant means a mirrored matrix, which no rotation can express, so the flip
    // is put on x. A scale of (1, -1, 1) therefore comes back as (-1, 1, 1) with a half turn about
    // z.
    if (det < 0) {
        c.scale[0] = -c.scale[0];
        for (double& v : rows[0])
            v = -v;
    }
    // rows = Rx · Ry · Rz (row vectors); see compose.
    double sy = std::clamp(-rows[0][2], -1.0, 1.0);
    // The clamp above matters here: rounding can push the value just past 1, where `asin` gives
    // NaN.
    c.rotation[1] = std::asin(sy);
    if (std::fabs(std::cos(c.rotation[1])) > 1e-9) {
        c.rotation[0] = std::atan2(rows[1][2], rows[2][2]);
        c.rotation[2] = std::atan2(rows[0][1], rows[0][0]);
    } else {
        // With y at a quarter turn either way, the x and z rotations act about the same axis and
        // cannot be told apart, so x takes the whole angle and z is 0.
        c.rotation[0] = std::atan2(-rows[2][1], rows[1][1]);
        c.rotation[2] = 0;
    }
    return c;
}

Transform3D Transform3D::compose(const Components& c) {
    Transform3D t = makeScale(c.scale[0], c.scale[1], c.scale[2]);
    t = concat(t, makeRotation(c.rotation[0], 1, 0, 0));
    t = concat(t, makeRotation(c.rotation[1], 0, 1, 0));
    t = concat(t, makeRotation(c.rotation[2], 0, 0, 1));
    // Translation comes last so that it is neither scaled nor rotated, which is why `decompose`
    // can read it straight from the fourth row.
    return concat(t, makeTranslation(c.translation[0], c.translation[1], c.translation[2]));
}

} // namespace platform
