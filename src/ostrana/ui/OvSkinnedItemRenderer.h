#pragma once

#include "ostrana/ui/OvDrawingContext.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string>

class OvWrappingLabel;

/// Draws the text, image and badge items of a skin (keys "x", "y", "w", "h", "size",
/// "minsize", "halign", "valign", "color", "bgcolor", "mbhighcolor", "mbshadowcolor") into a
/// drawing context, and makes the labels that stretchy items need. Text is the bold system
/// font at the item's "size" (17 points when the item has none). Operations that change
/// the fill colour save and restore it around themselves. Stateless; main thread only.
class OvSkinnedItemRenderer {
public:
    static constexpr double kDefaultFontSize = 17;
    static constexpr const char* kBadgeImage = "images/global_components/badge.png";

    /// One line of text in the item's rectangle: with "bgcolor" outlined (four copies moved
    /// one point along the diagonals), else with both "mbhighcolor" and "mbshadowcolor"
    /// embossed (copies at +0.7 and −0.7), then the text itself in "color".
    static void renderOneLineTextItem(OvDrawingContext& context, const platform::Value& item,
                                      const std::string& text, const platform::Rect& rect);
    /// One pass of one-line text, the item's rectangle moved by `offset`. Left-aligned text
    /// with "minsize" shrinks down to that size before its tail is cut; any other text is
    /// only cut.
    static void doRenderOneLineTextItem(OvDrawingContext& context, const platform::Value& item,
                                        const std::string& text, const platform::Rect& rect,
                                        platform::Point offset);
    /// Text wrapped at words in the item's rectangle, from its top; with "valign" "center"
    /// centred vertically, shrinking towards "minsize" when it does not fit.
    static void renderMultiLineTextItem(OvDrawingContext& context, const platform::Value& item,
                                        const std::string& text, const platform::Rect& rect);
    /// A label for a "stretchytext" item, sized to its text at the frame's width.
    static std::shared_ptr<OvWrappingLabel> createLabelForStretchyItem(const platform::Value& item,
                                                                       const std::string& text,
                                                                       const platform::Rect& frame);
    /// The image stretched into the item's rectangle, or into `rect` with `fill`.
    static void renderImageItem(OvDrawingContext& context, const platform::Value& item,
                                const std::shared_ptr<const platform::Image>& image,
                                const platform::Rect& rect, bool fill = false);
    /// The theme's badge image at the item's top-right corner, at most 26 × 22 points (kept
    /// in proportion), with the string in white on it; nothing without the badge image.
    static void renderBadgeForButton(OvDrawingContext& context, const platform::Value& item,
                                     const std::string& string);
    /// The bold system font whose line height for the string is closest to `target` from
    /// the side it started on, trying one size after another, at most 15; bold 14 when the
    /// fifteenth is reached.
    static platform::Font getFontForTargetFontHeight(double target, const std::string& string,
                                                     const platform::Font& current);
    static platform::TextAlignment textAlignmentFromItem(const platform::Value& item);
    static std::optional<platform::Color> getColourFromColourItem(const platform::Value& item);
    static void setCurrentContextColourFromString(OvDrawingContext& context,
                                                  const std::optional<std::string>& colour);
    static void setCurrentContextColourFromColourItem(OvDrawingContext& context,
                                                      const platform::Value& item);
    static void setCurrentContextColourFromBackgroundColourItem(OvDrawingContext& context,
                                                                const platform::Value& item);

    /// The item's font: bold system at "size".
    static platform::Font fontForItem(const platform::Value& item);
    /// The badge's rectangle for an item and a badge image of `imageSize`.
    static platform::Rect badgeRect(const platform::Rect& itemRect, platform::Size imageSize);
};
