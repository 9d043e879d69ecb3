/*
 * Turns a text into a column of one-line labels, rebuilt from scratch on each layout. Changing a
 * field alters nothing on screen until layoutLines runs; sizeToFit measures the text in the
 * unshrunk font, sets the frame and then calls it.
 */
#include "ostrana/ui/OvWrappingLabel.h"

#include "platform/present/TextMetrics.h"

#include <cmath>

using platform::Rect;
using platform::TextMetrics;

std::shared_ptr<OvWrappingLabel> OvWrappingLabel::make(const Rect& frame) {
    return std::make_shared<OvWrappingLabel>(frame);
}

OvWrappingLabel::OvWrappingLabel(const Rect& frame) : View(frame) {
    userInteractionEnabled = false;
    setBackgroundColor(platform::Color::clear());
}

void OvWrappingLabel::sizeToFit() {
    Rect frame = this->frame();
    auto all = TextMetrics::wrap(text, font, frame.width());
    double height = static_cast<double>(all.size()) * TextMetrics::lineHeight(font);
    // Rounding up keeps the last line from being cut: three lines of 20.4 need 61.2 and get 62.
    setFrame(Rect::make(frame.minX(), frame.minY(), frame.width(), std::ceil(height)));
    layoutLines();
}

void OvWrappingLabel::layoutLines() {
    for (auto& label : labels)
        label->removeFromSuperview();
    labels.clear();
    Rect box = bounds();
    drawnFont = font;
    shownLines = TextMetrics::wrap(text, drawnFont, box.width());
    double lineHeight = TextMetrics::lineHeight(drawnFont);
    if (minimumFontSize > 0) {
        // Each step wraps again, since a smaller font may need fewer lines. From 17 with a minimum
        // of 12.5 the size stops at 13, because 12 would fall below it.
        while (static_cast<double>(shownLines.size()) * lineHeight > box.height() &&
               drawnFont.size - 1 >= minimumFontSize) {
            drawnFont.size -= 1;
            shownLines = TextMetrics::wrap(text, drawnFont, box.width());
            lineHeight = TextMetrics::lineHeight(drawnFont);
        }
    }
    // Only whole lines are drawn; the rest is left out.
    auto fitting = lineHeight > 0 ? static_cast<std::size_t>(box.height() / lineHeight + 1e-6) : 0;
    // The 1e-6 above absorbs rounding, so a box exactly three lines high does not end up with two.
    if (shownLines.size() > fitting)
        shownLines.resize(fitting);
    double blockHeight = static_cast<double>(shownLines.size()) * lineHeight;
    double top = centreVertically ? (box.height() - blockHeight) / 2 : 0;
    for (std::size_t i = 0; i < shownLines.size(); ++i) {
        auto label = platform::Label::make(
            Rect::make(0, top + static_cast<double>(i) * lineHeight, box.width(), lineHeight),
            shownLines[i], drawnFont, textColor, textAlignment);
        addSubview(label);
        labels.push_back(label);
    }
}
