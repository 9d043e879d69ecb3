#include "menus/ARScrollViewEnhancer.h"

#include "platform/ui/ScrollView.h"

std::shared_ptr<ARScrollViewEnhancer> ARScrollViewEnhancer::make(const platform::Rect& frame) {
    return std::make_shared<ARScrollViewEnhancer>(frame);
}

ARScrollViewEnhancer::ARScrollViewEnhancer(const platform::Rect& frame) : View(frame) {
}

platform::ScrollView* ARScrollViewEnhancer::scrollView() const {
    for (const auto& view : subviews())
        if (auto* scroll = dynamic_cast<platform::ScrollView*>(view.get()))
            return scroll;
    return nullptr;
}

platform::View* ARScrollViewEnhancer::hitTest(platform::Point point) {
    if (isHidden() || !userInteractionEnabled || alpha() < 0.01 || blockingAnimations > 0 ||
        !pointInside(point))
        return nullptr;
    auto* scroll = scrollView();
    if (!scroll)
        return View::hitTest(point);
    // The content lies beyond the scroll view's bounds (it does not clip): look there first.
    platform::Point inScroll = convertPointTo(point, scroll);
    auto content = scroll->subviews(); // a copy: a hit test may change the tree
    for (auto child = content.rbegin(); child != content.rend(); ++child) {
        platform::Point inChild = scroll->convertPointTo(inScroll, child->get());
        if (auto* hit = (*child)->hitTest(inChild))
            return hit;
    }
    return scroll;
}
