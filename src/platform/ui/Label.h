#pragma once

#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace platform {

enum class TextAlignment { Left, Center, Right };

/// A view that draws text. Touches pass through it (user interaction is off).
class Label : public View {
public:
    static std::shared_ptr<Label> make(const Rect& frame = {}, std::string text = {});
    /// A label styled in one go, on a clear background.
    static std::shared_ptr<Label> make(const Rect& frame, std::string text, const Font& font,
                                       const Color& color, TextAlignment alignment);
    explicit Label(const Rect& frame = {}, std::string text = {});

    std::string text;
    Font font = Font::system(17);
    Color textColor = Color::black();
    TextAlignment textAlignment = TextAlignment::Left;
    /// 0: as many lines as fit.
    int numberOfLines = 1;
    std::optional<Color> shadowColor;
    Size shadowOffset{0, -1};

    const char* className() const override { return "Label"; }
    static const char* staticClassName() { return "Label"; }
};

} // namespace platform
