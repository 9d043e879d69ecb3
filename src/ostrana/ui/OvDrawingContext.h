#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Rect.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

/// Where skinned drawing lands. Our views hold what they show and the presenter draws
/// them, so "drawing" a text or an image adds a label or an image view to the target
/// view, later pieces over earlier ones. The fill colour works as in a graphics context:
/// black at first, changed by the colour operations, saved and restored around them.
class OvDrawingContext {
public:
    explicit OvDrawingContext(std::shared_ptr<platform::View> target);

    platform::View& target() { return *canvas; }

    platform::Color fillColor() const { return colour; }
    void setFillColor(const platform::Color& fill) { colour = fill; }
    void saveGState() { saved.push_back(colour); }
    void restoreGState();

    /// One line of text in the fill colour: `box` is the line (its height the line's),
    /// the text is placed in it by the alignment and centred vertically.
    void drawTextLine(const std::string& text, const platform::Font& font,
                      platform::TextAlignment alignment, const platform::Rect& box);
    /// The image stretched into `rect`; nothing for a null image or a rectangle that is
    /// empty or not finite.
    void drawImage(const std::shared_ptr<const platform::Image>& image, const platform::Rect& rect);
    /// Any other piece (a block of wrapped text).
    void addPiece(const std::shared_ptr<platform::View>& piece);

    static bool isDrawable(const platform::Rect& rect);

private:
    std::shared_ptr<platform::View> canvas;
    platform::Color colour = platform::Color::black();
    std::vector<platform::Color> saved;
};
