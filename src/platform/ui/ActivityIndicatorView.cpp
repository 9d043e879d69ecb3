/*
 * Draws a spinner from child views and turns it by changing only their alpha. The constructor
 * creates the ticks, and layoutTicks places them from the bounds and ends in showPhase, which
 * shades them by step. While animating, a repeating timer advances step and shades again; holding
 * that timer is what counts as animating. Stopping leaves step alone, so a restart goes on from
 * the same tick.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include "platform/foundation/Timer.h"

#include <cmath>
#include <numbers>

namespace platform {

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::make(ActivityIndicatorStyle style,
                                                                   const Rect& frame) {
    return std::make_shared<ActivityIndicatorView>(style, frame);
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style, const Rect& frame)
    : View(frame), indicatorStyle(style) {
    userInteractionEnabled = false;
    Color colour = style == ActivityIndicatorStyle::Gray ? Color{0.5, 0.5, 0.5, 1} : Color::white();
    for (int i = 0; i < kTicks; ++i) {
        auto tick = View::make();
        tick->setBackgroundColor(colour);
        tick->userInteractionEnabled = false;
        addSubview(tick);
        ticks.push_back(tick);
    }
    layoutTicks();
    setHidden(hidesWhenStopped);
}

ActivityIndicatorView::~ActivityIndicatorView() {
    if (timer)
        timer->invalidate();
}

Size ActivityIndicatorView::sizeThatFits() const {
    return indicatorStyle == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::sizeToFit() {
    Point middle = center();
    Size size = sizeThatFits();
    setBounds(Rect::make(0, 0, size.width, size.height));
    setCenter(middle);
    layoutTicks();
}

void ActivityIndicatorView::startAnimating() {
    // A second timer would replace the pointer to the first, which could then no longer be stopped
    // from here.
    if (timer)
        return;
    setHidden(false);
    // A weak link: the run loop keeps the timer, the timer must not keep the view.
    std::weak_ptr<View> self = weak_from_this();
    timer = Timer::schedule(1.0 / kTicks, true, [self](Timer& fired) {
        auto view = std::dynamic_pointer_cast<ActivityIndicatorView>(self.lock());
        if (!view) {
            fired.invalidate();
            return;
        }
        view->step = (view->step + 1) % kTicks;
        view->showPhase();
    });
}

void ActivityIndicatorView::stopAnimating() {
    if (timer)
        timer->invalidate();
    timer.reset();
    if (hidesWhenStopped)
        setHidden(true);
}

void ActivityIndicatorView::layoutTicks() {
    Rect b = bounds();
    double radius = std::min(b.width(), b.height()) / 2;
    double length = radius * 0.5;
    double thickness = std::max(1.0, radius * 0.17);
    for (int i = 0; i < kTicks; ++i) {
        // Tick 0 points up and the rest follow clockwise. For 20 × 20 bounds the radius is 10, the
        // length 5 and the distance 7.5, so tick 3 is centred 7.5 to the right and spans 5 to 10
        // from the middle.
        double angle = 2 * std::numbers::pi * i / kTicks;
        double distance = radius - length / 2;
        auto& tick = ticks[static_cast<std::size_t>(i)];
        // Takes off the rotation of an earlier layout while the size and centre are set.
        tick->setTransform(AffineTransform::identity());
        tick->setBounds(Rect::make(0, 0, thickness, length));
        tick->setCenter(
            {b.midX() + distance * std::sin(angle), b.midY() - distance * std::cos(angle)});
        tick->setTransform(AffineTransform::makeRotation(angle));
    }
    showPhase();
}

void ActivityIndicatorView::showPhase() {
    for (int i = 0; i < kTicks; ++i) {
        // Adding kTicks keeps the remainder from going negative. With step 2, tick 11 is 3 behind
        // and gets alpha of about 0.80; tick 3 is 11 behind and gets 0.25, the faintest.
        int behind = (step - i + kTicks) % kTicks;
        ticks[static_cast<std::size_t>(i)]->setAlpha(1.0 - 0.75 * behind / (kTicks - 1));
    }
}

} // namespace platform
