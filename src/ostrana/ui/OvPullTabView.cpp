/*
 * Claims a touch only where a shown subview, asked in its own coordinates, claims it.
 */
#include "ostrana/ui/OvPullTabView.h"

bool OvPullTabView::pointInside(platform::Point point) const {
    for (const auto& child : subviews())
        if (!child->isHidden() && child->pointInside(child->convertPointFrom(point, this)))
            return true;
    return false;
}
