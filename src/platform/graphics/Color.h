#pragma once

namespace platform {

/// An RGBA colour, each component 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    bool operator==(const Color&) const = default;
    /// Components given as 0 to 255, the way the game writes its text colours.
    static Color fromRGB255(double r, double g, double b, double a = 1) {
        return {r / 255, g / 255, b / 255, a};
    }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color redColor() { return {1, 0, 0, 1}; }
    bool isClear() const { return alpha <= 0; }
};

} // namespace platform
