#pragma once

// What the window shows of a screen, for tests of its layout: where a view is drawn once its
// ancestors' clipping is applied, where a label's text lies, whether a title fits.

#include "platform/present/TextMetrics.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace onscreen {

inline std::optional<platform::Rect> intersection(const platform::Rect& a,
                                                  const platform::Rect& b) {
    double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0)
        return std::nullopt;
    return platform::Rect::make(x0, y0, x1 - x0, y1 - y0);
}

/// Where the window shows `view`: its bounds in window coordinates, cut by every ancestor
/// that clips; nothing when it or an ancestor is hidden or fully transparent, or when the
/// clipping leaves nothing.
inline std::optional<platform::Rect> shownRect(const platform::View& view) {
    platform::Rect rect = view.convertRectTo(view.bounds(), nullptr);
    for (const platform::View* v = &view; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() <= 0)
            return std::nullopt;
        if (v != &view && v->clipsToBounds()) {
            auto cut = intersection(rect, v->convertRectTo(v->bounds(), nullptr));
            if (!cut)
                return std::nullopt;
            rect = *cut;
        }
    }
    return rect;
}

/// Runs `visit` on `root` and every view under it that the window shows.
inline void forEachShown(const platform::View& root,
                         const std::function<void(const platform::View&)>& visit) {
    if (!shownRect(root))
        return;
    visit(root);
    for (const auto& child : root.subviews())
        forEachShown(*child, visit);
}

inline bool isUnder(const platform::View& view, const platform::View& ancestor) {
    for (const platform::View* v = &view; v; v = v->superview())
        if (v == &ancestor)
            return true;
    return false;
}

/// Where a one-line label's text is drawn, in window coordinates: as wide as the text,
/// as tall as a line, placed by the label's alignment and centred on it vertically.
inline platform::Rect textRect(const platform::Label& label) {
    double width = platform::TextMetrics::width(label.text, label.font);
    double height = platform::TextMetrics::lineHeight(label.font);
    platform::Rect frame = label.bounds();
    double x = label.textAlignment == platform::TextAlignment::Left    ? frame.minX()
               : label.textAlignment == platform::TextAlignment::Right ? frame.maxX() - width
                                                                       : frame.midX() - width / 2;
    return label.convertRectTo(platform::Rect::make(x, frame.midY() - height / 2, width, height),
                               nullptr);
}

/// Whether a button's title fits on it, clear of the rounded ends of its plank.
inline bool titleFits(const platform::Button& button) {
    const platform::Label& title = button.titleLabel();
    std::string text = button.title(platform::ControlState::Normal);
    return platform::TextMetrics::width(text, title.font) <= button.bounds().width() - 6 &&
           platform::TextMetrics::lineHeight(title.font) <= button.bounds().height() + 1;
}

inline std::string describe(const platform::View& view) {
    std::ostringstream out;
    if (auto* button = dynamic_cast<const platform::Button*>(&view))
        out << "button \"" << button->title(platform::ControlState::Normal) << "\"";
    else if (auto* label = dynamic_cast<const platform::Label*>(&view))
        out << "label \"" << label->text << "\"";
    else if (auto* image = dynamic_cast<const platform::ImageView*>(&view))
        out << "image " << (image->image() ? image->image()->name() : std::string("-"));
    else
        out << view.className();
    auto rect = view.convertRectTo(view.bounds(), nullptr);
    out << " at (" << rect.minX() << ", " << rect.minY() << ", " << rect.width() << ", "
        << rect.height() << ")";
    return out.str();
}

} // namespace onscreen
