/*
 * Fits a skin to a row by copying its item list and shifting or resizing each placed copy against
 * the middle of the "background" item, and hands back the given skin untouched when there is
 * nothing to fit.
 */
#include "ostrana/ui/OvSkinnedRowLayout.h"

#include "ostrana/ui/OvSkinValue.h"
#include "ostrana/ui/OvTheming.h"

#include <algorithm>
#include <cmath>

using platform::Value;

OvSkinnedRowLayout::Skin OvSkinnedRowLayout::skinForWidth(const Skin& skin, double width) {
    if (!skin || !std::isfinite(width) || width <= 0)
        return skin;
    const Value::Array* items = OvSkinValue::array(*skin, "items");
    platform::Rect background =
        OvTheming::dimensionsFromItem(OvTheming::itemForId("background", skin.get()));
    double natural = background.size.width;
    if (!items || !std::isfinite(background.origin.x) || !std::isfinite(natural) || natural <= 0 ||
        natural == width)
        return skin;

    // With a background 320 wide at x 0 and a row of 400, `change` is 80 and `middle` 160: an item
    // at x 290 moves to 370, one at x 50 with width 230 grows to 310, and one at x 10 with width
    // 40 stays.
    double change = width - natural;
    double middle = background.origin.x + natural / 2;
    Value::Array fitted;
    fitted.reserve(items->size());
    for (const Value& item : *items) {
        Value moved = item;
        platform::Rect rect = OvTheming::dimensionsFromItem(&item);
        // An item without a place of its own (no "x") is not drawn anywhere and stays so.
        if (item.isDictionary() && OvSkinValue::number(item, "x")) {
            bool sized = OvSkinValue::number(item, "w").has_value();
            if (OvSkinValue::string(item, "id") == "background")
                moved.set("w", width);
            else if (rect.origin.x >= middle)
                moved.set("x", rect.origin.x + change);
            else if (sized && rect.maxX() > middle)
                moved.set("w", std::max(0.0, rect.size.width + change));
        }
        fitted.push_back(std::move(moved));
    }
    Value copy = *skin;
    copy.set("items", Value(std::move(fitted)));
    return std::make_shared<const Value>(std::move(copy));
}
