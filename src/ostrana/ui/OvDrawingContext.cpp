/*
 * Turns drawing calls into subviews of the target, and leaves out pieces that could not be seen.
 * The fill colour is read when a text is drawn, so changing it later does not touch labels already
 * added. The target must not be null, since the drawing methods use it unchecked.
 */
#include "ostrana/ui/OvDrawingContext.h"

#include "platform/ui/ImageView.h"

#include <cmath>

using platform::Rect;

OvDrawingContext::OvDrawingContext(std::shared_ptr<platform::View> target)
    : canvas(std::move(target)) {
}

void OvDrawingContext::restoreGState() {
    // A restore without a matching save keeps the current colour.
    if (saved.empty())
        return;
    colour = saved.back();
    saved.pop_back();
}

bool OvDrawingContext::isDrawable(const Rect& rect) {
    // The numbers are tested first, so a NaN or an infinity never gets as far as a view's frame.
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) &&
           std::isfinite(rect.size.width) && std::isfinite(rect.size.height) && !rect.isEmpty();
}

void OvDrawingContext::drawTextLine(const std::string& text, const platform::Font& font,
                                    platform::TextAlignment alignment, const Rect& box) {
    if (text.empty() || colour.isClear() || !isDrawable(box))
        return;
    canvas->addSubview(platform::Label::make(box, text, font, colour, alignment));
}

void OvDrawingContext::drawImage(const std::shared_ptr<const platform::Image>& image,
                                 const Rect& rect) {
    if (!image || !isDrawable(rect))
        return;
    canvas->addSubview(platform::ImageView::make(rect, image));
}

void OvDrawingContext::addPiece(const std::shared_ptr<platform::View>& piece) {
    if (piece)
        canvas->addSubview(piece);
}
