#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

/// A framed panel with an arrow, anchored at a rectangle: the content view sits inside a
/// border, and the arrow on the chosen side points at the middle of the anchor. Presenting
/// adds it to a host view (a container's full-screen view) beside the anchor, inside the
/// host's bounds; dismissing takes it away, fading when animated.
///
/// Touches outside a popover are the host's to handle; `passthroughViews` records which
/// views stay live while it is up. Main thread only.
class Popover : public View {
public:
    /// Directions of the arrow, as bits; only `Left` (the panel to the right of the
    /// anchor) and `Right` place the panel, the others fall back to `Left`.
    enum ArrowDirection : unsigned { Up = 1, Down = 2, Left = 4, Right = 8 };
    static constexpr double kBorder = 6;
    static constexpr double kArrowSize = 14;
    static constexpr double kFadeSeconds = 0.2;

    explicit Popover(std::shared_ptr<View> content);

    const std::shared_ptr<View>& contentView() const { return _content; }
    /// Swaps the content (the old one leaves the panel).
    void setContentView(std::shared_ptr<View> content);
    Size contentSize() const { return _contentSize; }
    void setContentSize(Size size, bool animated);

    /// Shows the panel in `host`, anchored at `anchor` given in `anchorView`'s coordinates
    /// (the host's when null).
    void presentFromRect(const Rect& anchor, View* anchorView, View& host, unsigned arrows,
                         bool animated);
    void dismiss(bool animated);
    bool isPresented() const { return _presented; }
    /// The anchor in the host's coordinates, as presented.
    const Rect& anchorRect() const { return _anchor; }
    /// Heard once a dismissal has ended.
    std::function<void(Popover&)> onDismissed;
    std::vector<View*> passthroughViews;

    const char* className() const override { return "Popover"; }

private:
    void layoutPanel();

    std::shared_ptr<View> _content;
    std::shared_ptr<View> _arrow;
    std::shared_ptr<View> _frameView;
    Size _contentSize{320, 320};
    Rect _anchor;
    unsigned _arrows = Left;
    bool _presented = false;
};

} // namespace platform
