#pragma once

#include <string>

namespace platform {

/// A font by family name and size in points. The game's families ("The Great Escape",
/// "Cheri", "Cheri Liney", …) are drawn with installed fonts; the presenter chooses the file.
struct Font {
    std::string family = "Helvetica";
    double size = 17;

    bool operator==(const Font&) const = default;
    static Font named(std::string family, double size) { return {std::move(family), size}; }
    static Font system(double size) { return {"Helvetica", size}; }
    static Font boldSystem(double size) { return {"Helvetica-Bold", size}; }
};

} // namespace platform
