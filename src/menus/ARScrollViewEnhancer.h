#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace platform {
class ScrollView;
}

/// A plain view around a narrow paging scroll view that shows its neighbouring pages: a
/// touch anywhere inside this view goes to the scroll view's content under it (a pack
/// button) or else to the scroll view itself, so a drag beside the one-page-wide strip
/// still moves it. Its scroll view is its first subview of that class.
class ARScrollViewEnhancer : public platform::View {
public:
    static std::shared_ptr<ARScrollViewEnhancer> make(const platform::Rect& frame = {});
    explicit ARScrollViewEnhancer(const platform::Rect& frame = {});

    platform::View* hitTest(platform::Point point) override;
    platform::ScrollView* scrollView() const;

    const char* className() const override { return "ARScrollViewEnhancer"; }
    static const char* staticClassName() { return "ARScrollViewEnhancer"; }
};
