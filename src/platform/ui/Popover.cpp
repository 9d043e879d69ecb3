/*
 * Builds and places a bordered panel with an arrow beside an anchor rectangle. The constructor and
 * the setters change the stored content, size, anchor or side, and layoutPanel then derives all
 * frames from those fields and the superview's bounds. Presenting converts the anchor and joins
 * the host before it lays out, because the layout reads both. Dismissing clears the presented flag
 * at once, but leaves the host and calls onDismissed only when the fade is over.
 */
#include "platform/ui/Popover.h"

#include "platform/graphics/AffineTransform.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {
// The frame's colour: a dark wood that reads on light and dark hosts alike.
Color popoverFrameColor() {
    return Color::fromRGB255(74, 42, 18);
}
} // namespace

Popover::Popover(std::shared_ptr<View> content) : _content(std::move(content)) {
    // A square turned by 45 degrees, of which one corner shows as the arrow. Its side of 14 * 1.4
    // = 19.6 gives a half diagonal of about 13.9, just within the 14-point margin beside the
    // frame.
    _arrow = View::make(Rect::make(0, 0, kArrowSize * 1.4, kArrowSize * 1.4));
    _arrow->setBackgroundColor(popoverFrameColor());
    _arrow->setTransform(AffineTransform::makeRotation(std::numbers::pi / 4));
    addSubview(_arrow);
    _frameView = View::make();
    _frameView->setBackgroundColor(popoverFrameColor());
    _frameView->setClipsToBounds(true);
    addSubview(_frameView);
    if (_content)
        _frameView->addSubview(_content);
    layoutPanel();
}

void Popover::setContentView(std::shared_ptr<View> content) {
    if (_content)
        _content->removeFromSuperview();
    _content = std::move(content);
    if (_content)
        _frameView->addSubview(_content);
    layoutPanel();
}

void Popover::setContentSize(Size size, bool animated) {
    _contentSize = size;
    if (animated && _presented)
        ViewAnimation::animate(kFadeSeconds, [this] { layoutPanel(); });
    else
        layoutPanel();
}

void Popover::presentFromRect(const Rect& anchor, View* anchorView, View& host, unsigned arrows,
                              bool animated) {
    // Converted once, so later layouts reuse this rectangle and do not follow an anchor view that
    // moves.
    _anchor = anchorView ? anchorView->convertRectTo(anchor, &host) : anchor;
    _arrows = (arrows & Right) && !(arrows & Left) ? Right : Left;
    if (superview() != &host) {
        removeFromSuperview();
        host.addSubview(std::static_pointer_cast<View>(shared_from_this()));
    }
    _presented = true;
    layoutPanel();
    if (animated) {
        setAlpha(0);
        ViewAnimation::animate(kFadeSeconds, [this] { setAlpha(1); });
    }
}

void Popover::dismiss(bool animated) {
    if (!_presented)
        return;
    // Cleared before the fade, so a second call during it returns early and onDismissed is not
    // called twice.
    _presented = false;
    // The host holds the panel while it fades; the animation must not hold it too.
    std::weak_ptr<Popover> weak = std::static_pointer_cast<Popover>(shared_from_this());
    auto finish = [weak](bool) {
        if (auto self = weak.lock()) {
            self->removeFromSuperview();
            if (self->onDismissed)
                self->onDismissed(*self);
        }
    };
    if (animated && superview())
        ViewAnimation::animate(
            kFadeSeconds, [this] { setAlpha(0); }, finish);
    else
        finish(true);
}

// The panel beside the anchor, its arrow at the anchor's middle height, kept inside the host.
void Popover::layoutPanel() {
    double w = _contentSize.width + 2 * kBorder;
    double h = _contentSize.height + 2 * kBorder;
    Rect hostBounds = superview() ? superview()->bounds() : Rect::make(0, 0, w, h);
    double anchorY = std::isfinite(_anchor.midY()) ? _anchor.midY() : hostBounds.midY();
    double anchorX = _arrows == Right ? _anchor.minX() : _anchor.maxX();
    if (!std::isfinite(anchorX))
        anchorX = hostBounds.minX();
    // The inner max keeps the clamp's limits in order and pins a panel taller than its host to the
    // top. With a 768-point host, a 332-point panel and the anchor at 700, the wanted 534 becomes
    // 436.
    double top = std::clamp(anchorY - h / 2, hostBounds.minY(),
                            std::max(hostBounds.minY(), hostBounds.maxY() - h));
    double left = _arrows == Right ? anchorX - kArrowSize - w : anchorX + kArrowSize;
    // The frame is wider than the panel by kArrowSize on both sides, which leaves room for the
    // arrow on either one.
    setFrame(Rect::make(left - kArrowSize, top, w + 2 * kArrowSize, h));
    _frameView->setFrame(Rect::make(kArrowSize, 0, w, h));
    if (_content)
        _content->setFrame(Rect::make(kBorder, kBorder, _contentSize.width, _contentSize.height));
    // Makes up for the clamped top: in the example above the arrow sits at 700 - 436 = 264, still
    // level with the anchor. The limits keep it kArrowSize away from the panel's corners.
    double arrowY = std::clamp(anchorY - top, kArrowSize, std::max(kArrowSize, h - kArrowSize));
    _arrow->setCenter({_arrows == Right ? kArrowSize + w : kArrowSize, arrowY});
}

} // namespace platform
