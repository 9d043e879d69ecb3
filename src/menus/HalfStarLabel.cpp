/*
 * Finds where the gap in a star total's text falls on screen, by measuring pieces of that text,
 * and centres the half-star label in it.
 */
#include "menus/HalfStarLabel.h"

#include "platform/present/TextMetrics.h"
#include "platform/ui/Label.h"

#include <algorithm>

void placeHalfStar(const platform::Label& total, platform::Label& halfStar,
                   std::string_view before) {
    using platform::TextMetrics;
    platform::Rect frame = total.frame();
    double whole = TextMetrics::width(total.text, total.font);
    // A label's frame can be wider than its text, so the text's left edge depends on the
    // alignment.
    double left = frame.minX();
    if (total.textAlignment == platform::TextAlignment::Center)
        left = frame.midX() - whole / 2;
    else if (total.textAlignment == platform::TextAlignment::Right)
        left = frame.maxX() - whole;
    // The gap: the spaces that follow `before` in the total's text.
    std::string_view rest = std::string_view(total.text).substr(before.size());
    // With nothing but spaces left, the search returns `npos` and the minimum makes it the
    // remaining length. `before` must not be longer than the total's text, or `substr` throws.
    std::size_t spaces = std::min(rest.find_first_not_of(' '), rest.size());
    double start = TextMetrics::width(before, total.font);
    double gap =
        TextMetrics::width(std::string(before) + std::string(spaces, ' '), total.font) - start;
    double width = TextMetrics::width(halfStar.text, halfStar.font);
    // A 14-point star in a 20-point gap starts 3 points in; one wider than the gap starts at its
    // left edge.
    double x = left + start + std::max(0.0, (gap - width) / 2);
    halfStar.textAlignment = platform::TextAlignment::Left;
    halfStar.setFrame(platform::Rect::make(x, frame.minY(), width + 2, frame.height()));
}
