/*
 * Draws the text, images and badges of skin items into a drawing context, taking fonts, colours,
 * alignment and rectangles from the item's own fields. One-line text is painted in passes, with
 * any outline or relief below and the text proper on top; longer text becomes a wrapping label
 * that is laid out and added to the context. Colour travels through the context's fill colour, so
 * it is set before a pass, between a save and a restore that keep it from later drawing. Badges
 * are scaled to a small box and get a font matched to their height.
 */
#include "ostrana/ui/OvSkinnedItemRenderer.h"

#include "ostrana/ui/OvSkinValue.h"
#include "ostrana/ui/OvTheming.h"
#include "ostrana/ui/OvWrappingLabel.h"
#include "platform/present/TextMetrics.h"

#include <algorithm>
#include <cmath>

using platform::Font;
using platform::Rect;
using platform::TextAlignment;
using platform::TextMetrics;
using platform::Value;

namespace {

constexpr double kBadgeMaxWidth = 26;
constexpr double kBadgeMaxHeight = 22;
constexpr double kBadgeFontSize = 14;
constexpr double kBadgeTextShare = 0.79;
constexpr int kFontFittingTries = 15;

} // namespace

Font OvSkinnedItemRenderer::fontForItem(const Value& item) {
    return Font::boldSystem(OvSkinValue::number(item, "size").value_or(kDefaultFontSize));
}

TextAlignment OvSkinnedItemRenderer::textAlignmentFromItem(const Value& item) {
    auto align = OvSkinValue::string(item, "halign");
    if (align == "center")
        return TextAlignment::Center;
    if (align == "right")
        return TextAlignment::Right;
    return TextAlignment::Left;
}

std::optional<platform::Color> OvSkinnedItemRenderer::getColourFromColourItem(const Value& item) {
    auto colour = OvSkinValue::string(item, "color");
    if (!colour)
        return std::nullopt;
    return OvTheming::sharedInstance().uiColorFromString(*colour);
}

// An absent colour leaves the context's fill colour in force, so whatever was set before is used
// for the next text.
void OvSkinnedItemRenderer::setCurrentContextColourFromString(
    OvDrawingContext& context, const std::optional<std::string>& colour) {
    if (colour)
        context.setFillColor(OvTheming::sharedInstance().uiColorFromString(*colour));
}

void OvSkinnedItemRenderer::setCurrentContextColourFromColourItem(OvDrawingContext& context,
                                                                  const Value& item) {
    setCurrentContextColourFromString(context, OvSkinValue::string(item, "color"));
}

void OvSkinnedItemRenderer::setCurrentContextColourFromBackgroundColourItem(
    OvDrawingContext& context, const Value& item) {
    setCurrentContextColourFromString(context, OvSkinValue::string(item, "bgcolor"));
}

void OvSkinnedItemRenderer::renderOneLineTextItem(OvDrawingContext& context, const Value& item,
                                                  const std::string& text, const Rect& rect) {
    if (text.empty())
        return;
    context.saveGState();
    auto outline = OvSkinValue::string(item, "bgcolor");
    auto high = OvSkinValue::string(item, "mbhighcolor");
    auto shadow = OvSkinValue::string(item, "mbshadowcolor");
    // These passes go under the text proper, which is drawn last. An outline colour takes
    // precedence over the high and shadow pair, and that pair has an effect only when both are
    // present.
    if (outline) {
        setCurrentContextColourFromString(context, outline);
        for (platform::Point offset : {platform::Point{-1, -1}, platform::Point{1, -1},
                                       platform::Point{-1, 1}, platform::Point{1, 1}})
            doRenderOneLineTextItem(context, item, text, rect, offset);
    } else if (high && shadow) {
        setCurrentContextColourFromString(context, high);
        doRenderOneLineTextItem(context, item, text, rect, {0.7, 0.7});
        setCurrentContextColourFromString(context, shadow);
        doRenderOneLineTextItem(context, item, text, rect, {-0.7, -0.7});
    }
    setCurrentContextColourFromColourItem(context, item);
    doRenderOneLineTextItem(context, item, text, rect, {0, 0});
    context.restoreGState();
}

// The rectangle passed in is not read: the position comes from the item's own dimensions moved by
// `offset`, so the passes for one item differ only in offset and colour.
void OvSkinnedItemRenderer::doRenderOneLineTextItem(OvDrawingContext& context, const Value& item,
                                                    const std::string& text, const Rect&,
                                                    platform::Point offset) {
    if (text.empty())
        return;
    Rect box = OvTheming::dimensionsFromItem(&item).offsetBy(offset.x, offset.y);
    Font font = fontForItem(item);
    TextAlignment alignment = textAlignmentFromItem(item);
    auto minimum = OvSkinValue::number(item, "minsize");
    // The text starts at the top of the rectangle, one line high.
    Rect line =
        Rect::make(box.origin.x, box.origin.y, box.size.width, TextMetrics::lineHeight(font));
    Font drawn = font;
    // Only left-aligned text with a "minsize" shrinks. The next size is tested before each step,
    // so the minimum is not passed: from 14 with a minimum of 12.5, the text may reach 13 but not
    // 12. What still does not fit is cut at its tail below.
    if (minimum && alignment == TextAlignment::Left) {
        // Shrinks a point at a time to the minimum; the smaller text keeps the centre line
        // of the full-size one.
        while (TextMetrics::width(text, drawn) > box.width() && drawn.size - 1 >= *minimum)
            drawn.size -= 1;
    }
    context.drawTextLine(TextMetrics::truncateTail(text, drawn, box.width()), drawn, alignment,
                         line);
}

void OvSkinnedItemRenderer::renderMultiLineTextItem(OvDrawingContext& context, const Value& item,
                                                    const std::string& text, const Rect&) {
    if (text.empty())
        return;
    Rect box = OvTheming::dimensionsFromItem(&item);
    if (!OvDrawingContext::isDrawable(box))
        return;
    auto label = OvWrappingLabel::make(box);
    label->text = text;
    label->font = fontForItem(item);
    label->textAlignment = textAlignmentFromItem(item);
    if (OvSkinValue::string(item, "valign") == "center") {
        // The label path: its own colour, shrinking allowed, centred in the rectangle.
        label->textColor = getColourFromColourItem(item).value_or(platform::Color::black());
        label->minimumFontSize = OvSkinValue::number(item, "minsize").value_or(0);
        label->centreVertically = true;
    } else {
        // Without a "color" the label takes the fill colour already in the context, where the
        // centred path falls back to black. Setting it between save and restore lets it be read
        // back without altering later drawing.
        context.saveGState();
        setCurrentContextColourFromColourItem(context, item);
        label->textColor = context.fillColor();
        context.restoreGState();
    }
    if (label->textColor.isClear())
        return;
    label->layoutLines();
    context.addPiece(label);
}

// Returns a label cut to its text and adds it to no context: placing it is the caller's part. The
// fitting comes last because it depends on the text and font set before it.
std::shared_ptr<OvWrappingLabel>
OvSkinnedItemRenderer::createLabelForStretchyItem(const Value& item, const std::string& text,
                                                  const Rect& frame) {
    auto label = OvWrappingLabel::make(frame);
    label->text = text;
    label->font = fontForItem(item);
    label->textAlignment = textAlignmentFromItem(item);
    if (auto colour = getColourFromColourItem(item))
        label->textColor = *colour;
    label->sizeToFit();
    return label;
}

void OvSkinnedItemRenderer::renderImageItem(OvDrawingContext& context, const Value& item,
                                            const std::shared_ptr<const platform::Image>& image,
                                            const Rect& rect, bool fill) {
    context.drawImage(image, fill ? rect : OvTheming::dimensionsFromItem(&item));
}

// Shrinks the image in proportion when it exceeds the badge box, never enlarges it, and puts it in
// the item's top right corner. An image of 52 by 40 on an item 100 wide and 50 high at (10, 5)
// becomes 26 by 20, placed at (84, 5).
Rect OvSkinnedItemRenderer::badgeRect(const Rect& itemRect, platform::Size imageSize) {
    double boxWidth = std::min(itemRect.size.width, kBadgeMaxWidth);
    double boxHeight = std::min(itemRect.size.height, kBadgeMaxHeight);
    platform::Size size = imageSize;
    if (size.width > boxWidth && size.width > 0) {
        size = {boxWidth, size.height * boxWidth / size.width};
    } else if (size.height > boxHeight && size.height > 0) {
        size = {size.width * boxHeight / size.height, boxHeight};
    }
    return Rect::make(itemRect.origin.x + itemRect.size.width - size.width, itemRect.origin.y,
                      size.width, size.height);
}

void OvSkinnedItemRenderer::renderBadgeForButton(OvDrawingContext& context, const Value& item,
                                                 const std::string& string) {
    auto& theme = OvTheming::sharedInstance();
    auto image = theme.getImageFromPath(kBadgeImage);
    if (!image)
        return;
    context.saveGState();
    Rect badge = badgeRect(OvTheming::dimensionsFromItem(&item), image->size());
    context.drawImage(image, badge);
    context.setFillColor(platform::Color::white());
    Font font = Font::boldSystem(kBadgeFontSize);
    double textHeight = TextMetrics::lineHeight(font);
    // Keeps the 14-point font while one line fits the badge and fills enough of it. For a badge 22
    // high that means a line height from 17.38 to 22; otherwise the height aimed at is 17.38
    // rounded, 17.
    if (badge.height() < textHeight || textHeight < kBadgeTextShare * badge.height()) {
        font =
            getFontForTargetFontHeight(std::round(badge.height() * kBadgeTextShare), string, font);
        textHeight = TextMetrics::lineHeight(font);
    }
    double dx = theme.statusBarSkinInTheme() ? 0 : -1;
    double top = badge.origin.y + (badge.height() - textHeight) * 0.25;
    auto lines = TextMetrics::wrap(string, font, badge.width());
    for (std::size_t i = 0; i < lines.size(); ++i)
        context.drawTextLine(lines[i], font, TextAlignment::Center,
                             Rect::make(badge.origin.x + dx,
                                        top + static_cast<double>(i) * textHeight, badge.width(),
                                        textHeight));
    context.restoreGState();
}

// Steps the size a point at a time towards the target and returns the first font that reaches it:
// no taller than the target going down, no shorter going up. The starting size is the first of 15
// tries, so a search upwards from 14 ends at 28. If none reaches the target, the default badge
// size is returned. The string is not read.
Font OvSkinnedItemRenderer::getFontForTargetFontHeight(double target, const std::string&,
                                                       const Font& current) {
    // The height of a string is its line height: every line of a font is as high.
    double height = TextMetrics::lineHeight(current);
    if (height == target)
        return current;
    int direction = height > target ? -1 : 1;
    double size = current.size;
    for (int tried = 1; tried <= kFontFittingTries; ++tried) {
        Font font = Font::boldSystem(size);
        double measured = TextMetrics::lineHeight(font);
        if (direction < 0 ? measured <= target : measured >= target)
            return font;
        if (tried == kFontFittingTries)
            break;
        size += direction;
    }
    return Font::boldSystem(kBadgeFontSize);
}
