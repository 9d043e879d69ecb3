/*
 * Turns finger movement and programmed scrolls into changes of the bounds origin, which is the
 * content offset. The pan tracker recognises a drag and calls beginDrag, dragTo and endDrag;
 * endDrag picks a resting place and, if the content is not there yet, startMotion sets up the
 * timers that drive stepMotion. Drags, motions and direct sets all meet in applyOffset, which
 * reports didScroll and moves the indicator bars. A new drag, motion or direct set first stops the
 * motion in progress. Callbacks may release the view, so a shared reference is held where members
 * are used after one.
 */
#include "platform/ui/ScrollView.h"

#include "platform/animation/MediaTime.h"
#include "platform/animation/TimingFunction.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double kSlop = 10;
constexpr double kFrame = 1.0 / 60;
constexpr double kAnimatedScrollDuration = 0.3;
constexpr double kPageSettleDuration = 0.3;
// Free deceleration: speed falls by 0.998 per millisecond, as a phone's normal rate.
const double kDecelerationTau = -0.001 / std::log(0.998);
// A release slower than this (points per second) does not fling.
constexpr double kFlingSpeed = 200;
// Seconds of finger history behind the release speed, and also the longest rest before lifting
// that still counts as a fling.
constexpr double kVelocityWindow = 0.1;
} // namespace

// The tracker is owned by the scroll view and points back with a raw pointer. The view's
// destructor nulls that pointer, so each touch handler tests it before anything else.
class ScrollView::PanTracker : public GestureRecognizer {
public:
    explicit PanTracker(ScrollView* owner) : scroll(owner) { cancelsTouchesInView = true; }

    /// The scroll view is going: touches that are still down reach nothing.
    void forgetScrollView() { scroll = nullptr; }

    void touchesBegan(const TouchSet& set) override {
        if (!scroll || touches().size() != 1 || set.empty())
            return;
        start = where(*set.front());
        if (scroll->motion == Motion::Deceleration)
            scroll->stopMotion(); // a finger catches a moving content
    }
    void touchesMoved(const TouchSet& set) override {
        // Only the first finger steers: an event led by another touch is ignored.
        if (!scroll || set.empty() || set.front() != touches().front())
            return;
        Point p = where(*set.front());
        if (state() == GestureState::Possible) {
            if (!scroll->scrollEnabled ||
                (!scroll->canScrollHorizontally() && !scroll->canScrollVertically()))
                return;
            if (Point::distance(p, start) <= kSlop)
                return;
            // The drag counts from the touch-down point, not from where the slop was passed. A
            // finger first seen 12 points away moves the content by all 12 in the dragTo below.
            scroll->beginDrag(start);
            setState(GestureState::Began);
        } else if (state() == GestureState::Began || state() == GestureState::Changed) {
            setState(GestureState::Changed);
        } else {
            return;
        }
        scroll->dragTo(p, set.front()->timestamp());
    }
    void touchesEnded(const TouchSet& set) override {
        if (!scroll || set.empty() || set.front() != touches().front())
            return;
        if (state() == GestureState::Began || state() == GestureState::Changed) {
            setState(GestureState::Ended);
            scroll->endDrag(where(*set.front()), set.front()->timestamp());
        } else {
            setState(GestureState::Failed);
        }
    }
    void touchesCancelled(const TouchSet& set) override {
        if (!scroll || set.empty() || set.front() != touches().front())
            return;
        if (state() == GestureState::Began || state() == GestureState::Changed) {
            setState(GestureState::Cancelled);
            // Without samples the release velocity is zero, so a cancelled drag cannot fling; it
            // settles on the nearest page or inside the content.
            scroll->samples.clear();
            scroll->endDrag(scroll->dragStartFinger, set.front()->timestamp());
        }
    }

private:
    Point where(const Touch& touch) const {
        // The superview's coordinates stand still while the content moves.
        return touch.locationInView(scroll->superview());
    }

    ScrollView* scroll;
    Point start;
};

std::shared_ptr<ScrollView> ScrollView::make(const Rect& frame) {
    return std::make_shared<ScrollView>(frame);
}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
    panTracker = std::make_shared<PanTracker>(this);
    addGestureRecognizer(panTracker);
}

ScrollView::~ScrollView() {
    // A finger still down keeps the recogniser alive in the window after this view goes.
    panTracker->forgetScrollView();
    releaseTracking();
    if (auto t = frameTimer.lock())
        t->invalidate();
    if (auto t = endTimer.lock())
        t->invalidate();
}

// The run loop gets a condition to test, which turns false once the view is freed, off the screen,
// or neither dragged nor decelerating. The this pointer is the key that releaseTracking passes
// later.
void ScrollView::holdTracking() {
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().holdTrackingMode(this, [weak] {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        return self && self->tracksOnScreen();
    });
    holdsTracking = true;
}

void ScrollView::releaseTracking() {
    // The flag makes repeated calls harmless, as stopMotion, endDrag and the destructor may each
    // ask for the release.
    if (!holdsTracking)
        return;
    holdsTracking = false;
    RunLoop::main().releaseTrackingMode(this);
}

bool ScrollView::tracksOnScreen() const {
    return (dragging || motion == Motion::Deceleration) && onScreen();
}

bool ScrollView::onScreen() const {
    if (!window())
        return false;
    // Being in a window is not enough: a hidden view anywhere up the chain takes this one off the
    // screen as well.
    for (const View* view = this; view; view = view->superview())
        if (view->isHidden())
            return false;
    return true;
}

bool ScrollView::canScrollHorizontally() const {
    // The small margin keeps rounding error from making content of exactly the view's size
    // scrollable.
    return content.width > bounds().width() + 1e-9;
}

bool ScrollView::canScrollVertically() const {
    return content.height > bounds().height() + 1e-9;
}

Point ScrollView::maxOffset() const {
    // Content smaller than the view gives 0, not a negative limit: 200 points in a 320-point view
    // stay at the origin. This also keeps the limits in clampToContent in order.
    return {std::max(0.0, content.width - bounds().width()),
            std::max(0.0, content.height - bounds().height())};
}

Point ScrollView::clampToContent(Point offset) const {
    Point m = maxOffset();
    return {std::clamp(offset.x, 0.0, m.x), std::clamp(offset.y, 0.0, m.y)};
}

void ScrollView::applyOffset(Point offset) {
    Rect b = bounds();
    // An unchanged offset ends here, so didScroll reports real changes only.
    if (b.origin == offset)
        return;
    layer()->setBounds(Rect::make(offset.x, offset.y, b.size.width, b.size.height));
    auto self = shared_from_this();
    if (didScroll)
        didScroll(*this);
    placeIndicators();
}

namespace {
// The shortest an indicator bar gets, however long the content.
constexpr double kScrollIndicatorMinLength = 36;
constexpr double kScrollIndicatorInset = 2;

// Where a bar of `length` lies along a track of `track` points for an offset within the
// scrollable range `range` (the bar is pinned to the track's ends).
double scrollIndicatorPosition(double offset, double range, double track, double length) {
    double fraction = range > 0 ? std::clamp(offset / range, 0.0, 1.0) : 0.0;
    // The bar can travel only the part of the track it does not cover: a 238-point bar on a
    // 476-point track, halfway through the range, lies at 119.
    return (track - length) * fraction;
}
} // namespace

void ScrollView::flashScrollIndicators() {
    auto make = [this](std::shared_ptr<View>& bar) {
        if (!bar) {
            bar = View::make();
            bar->setBackgroundColor(Color{0, 0, 0, 0.5});
            bar->userInteractionEnabled = false;
        }
        bar->setAlpha(1);
        // Adding the bar comes before placeIndicators, which skips a bar that is not a subview of
        // this view.
        addSubview(bar);
        ViewAnimation::animate(kIndicatorFade, kIndicatorHold, ViewAnimation::kNone,
                               [&bar] { bar->setAlpha(0); });
    };
    if (showsVerticalScrollIndicator && canScrollVertically())
        make(verticalIndicator);
    if (showsHorizontalScrollIndicator && canScrollHorizontally())
        make(horizontalIndicator);
    placeIndicators();
}

// The bars are subviews and would scroll away with the content, so their frames start from the
// visible origin. With a view 480 high, content 960 high and offset 240, the track is 476, the bar
// 238 long and its top 240 + 2 + 119 = 361, which is 121 below the view's top edge.
void ScrollView::placeIndicators() {
    Rect sight = bounds();
    Point most = maxOffset();
    double edge = kIndicatorThickness + kScrollIndicatorInset;
    if (verticalIndicator && verticalIndicator->superview() == this) {
        double track = sight.height() - 2 * kScrollIndicatorInset;
        // The lower limit is cut to the track's length, since a track shorter than 36 points would
        // put the clamp's limits out of order.
        double length = std::clamp(track * sight.height() / std::max(content.height, 1.0),
                                   std::min(kScrollIndicatorMinLength, track), track);
        double y = scrollIndicatorPosition(sight.minY(), most.y, track, length);
        // The bar must move together with the offset, even when the scroll happens inside an
        // animation block.
        ViewAnimation::performWithoutAnimation([&] {
            verticalIndicator->setFrame(Rect::make(sight.maxX() - edge,
                                                   sight.minY() + kScrollIndicatorInset + y,
                                                   kIndicatorThickness, length));
        });
        bringSubviewToFront(verticalIndicator.get());
    }
    if (horizontalIndicator && horizontalIndicator->superview() == this) {
        // Shorter by the vertical bar's strip, so the two bars do not cross in the corner.
        double track = sight.width() - 2 * kScrollIndicatorInset - edge;
        double length = std::clamp(track * sight.width() / std::max(content.width, 1.0),
                                   std::min(kScrollIndicatorMinLength, track), track);
        double x = scrollIndicatorPosition(sight.minX(), most.x, track, length);
        ViewAnimation::performWithoutAnimation([&] {
            horizontalIndicator->setFrame(Rect::make(sight.minX() + kScrollIndicatorInset + x,
                                                     sight.maxY() - edge, length,
                                                     kIndicatorThickness));
        });
        bringSubviewToFront(horizontalIndicator.get());
    }
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (!animated) {
        // A motion left running would overwrite the new offset at its next step.
        stopMotion();
        applyOffset(offset);
        return;
    }
    if (offset == contentOffset())
        return;
    startMotion(Motion::Animation, offset, kAnimatedScrollDuration, false);
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Rect visible = bounds();
    Point offset = visible.origin;
    // The near edge is tested first, so it wins when the rectangle sticks out on both sides. With
    // 100 to 420 in sight, a rectangle from 400 to 500 gives the offset 500 - 320 = 180.
    if (rect.minX() < visible.minX())
        offset.x = rect.minX();
    else if (rect.maxX() > visible.maxX())
        offset.x = rect.maxX() - visible.width();
    if (rect.minY() < visible.minY())
        offset.y = rect.minY();
    else if (rect.maxY() > visible.maxY())
        offset.y = rect.maxY() - visible.height();
    offset = clampToContent(offset);
    if (offset != contentOffset())
        setContentOffset(offset, animated);
}

void ScrollView::beginDrag(Point finger) {
    stopMotion();
    dragging = true;
    dragStartOffset = contentOffset();
    dragStartFinger = finger;
    Rect b = bounds();
    // Paging may settle at most one page away from this one. An offset of 700 with 320-point pages
    // is page 2; a view without width or height counts as page 0 and avoids a division by zero.
    pageAtDragStart = {b.width() > 0 ? std::round(dragStartOffset.x / b.width()) : 0,
                       b.height() > 0 ? std::round(dragStartOffset.y / b.height()) : 0};
    samples.clear();
    holdTracking();
    auto self = shared_from_this();
    if (willBeginDragging)
        willBeginDragging(*this);
}

void ScrollView::dragTo(Point finger, double time) {
    // Worked out from the start of the drag rather than from the last offset, so the halving past
    // an edge does not build up and a finger that returns brings the content back exactly.
    Point wanted = dragStartOffset - (finger - dragStartFinger);
    if (!canScrollHorizontally())
        wanted.x = dragStartOffset.x;
    if (!canScrollVertically())
        wanted.y = dragStartOffset.y;
    // The part outside the content is what gets halved: a wanted offset of -40 has 0 as its inside
    // point and shows as -20.
    Point inside = clampToContent(wanted);
    // Past an edge the content follows at half the finger's speed, or not at all.
    Point shown = bounces ? inside + (wanted - inside) * 0.5 : inside;
    samples.emplace_back(time, finger);
    // Old samples go, but two stay, because a velocity needs a pair.
    while (samples.size() > 2 && time - samples.front().first > kVelocityWindow)
        samples.erase(samples.begin());
    applyOffset(shown);
}

Point ScrollView::releaseVelocity() const {
    if (samples.size() < 2)
        return {};
    const auto& [t0, p0] = samples.front();
    const auto& [t1, p1] = samples.back();
    // A finger that rested before lifting sends no newer samples, so the age of the last one
    // cancels the fling. Sample times must therefore be on the MediaTime clock. A finger that
    // moves from 300 to 260 in 0.08 s gives an offset velocity of +500.
    if (t1 - t0 <= 1e-6 || MediaTime::now() - t1 > kVelocityWindow)
        return {};
    // Offset moves against the finger.
    return (p0 - p1) * (1.0 / (t1 - t0));
}

void ScrollView::endDrag(Point finger, double time) {
    (void)finger;
    (void)time;
    dragging = false;
    Point v = releaseVelocity();
    if (!canScrollHorizontally())
        v.x = 0;
    if (!canScrollVertically())
        v.y = 0;
    Point offset = contentOffset();
    Point target;
    bool exponential = false;
    double duration = kPageSettleDuration;
    if (pagingEnabled) {
        Rect b = bounds();
        // A fling goes to the next page boundary in its direction, a slow release to the nearest.
        // With 320-point pages and a start on page 0, a release at 100 goes to 320 with speed 500
        // and to 0 when slow. At 400 a forward fling would choose page 2, but the limit of one
        // page holds it to 1.
        auto pageTarget = [&](double position, double page, double speed, double startPage,
                              double maxPage) {
            if (page <= 0)
                return position;
            double p = position / page;
            double chosen = std::round(p);
            if (speed > kFlingSpeed)
                chosen = std::floor(p) + 1;
            else if (speed < -kFlingSpeed)
                chosen = std::ceil(p) - 1;
            chosen = std::clamp(chosen, startPage - 1, startPage + 1);
            return std::clamp(chosen * page, 0.0, maxPage);
        };
        Point m = maxOffset();
        target = {pageTarget(offset.x, b.width(), v.x, pageAtDragStart.x, m.x),
                  pageTarget(offset.y, b.height(), v.y, pageAtDragStart.y, m.y)};
    } else if (v.length() > kFlingSpeed) {
        // Speed that decays exponentially covers velocity times the time constant, which is about
        // half a second: 300 points per second carry the content about 150 points, or less if it
        // meets an edge.
        target = clampToContent(offset + v * kDecelerationTau);
        exponential = true;
        // The duration is the time until half a point would remain: 150 points take about 2.85 s.
        // The limits of 0.1 and 3 s bound very short and very long flings.
        double distance = Point::distance(target, offset);
        duration = std::clamp(kDecelerationTau * std::log(std::max(distance / 0.5, 1.0)), 0.1, 3.0);
    } else {
        target = clampToContent(offset);
    }
    // True for a page settle or a spring back from an edge too, not only for a fling. If there is
    // nowhere to go, no motion follows that could release the tracking mode, so it is released
    // below.
    bool willDecelerate = Point::distance(target, offset) > 1e-9;
    auto self = shared_from_this();
    if (didEndDragging)
        didEndDragging(*this, willDecelerate);
    if (willDecelerate)
        startMotion(Motion::Deceleration, target, duration, exponential);
    else
        releaseTracking();
}

void ScrollView::startMotion(Motion kind, Point target, double duration, bool exponential) {
    stopMotion();
    motion = kind;
    motionFrom = contentOffset();
    motionTo = target;
    motionStart = MediaTime::now();
    motionDuration = duration;
    motionExponential = exponential;
    if (kind == Motion::Deceleration)
        holdTracking();
    // The timers reach the view through a weak reference, so a motion does not keep it alive.
    std::weak_ptr<View> weak = weak_from_this();
    auto step = [weak](bool final) {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
            self->stepMotion(final);
    };
    frameTimer = Timer::schedule(
        kFrame, true, [step](Timer&) { step(false); }, RunLoopMode::Common);
    // The repeating timer alone would overshoot: a motion of 0.31 s ends between two frames. This
    // one fires at the duration itself and forces the final step.
    endTimer = Timer::schedule(
        duration, false, [step](Timer&) { step(true); }, RunLoopMode::Common);
}

void ScrollView::stepMotion(bool final) {
    if (motion == Motion::None)
        return;
    if (motion == Motion::Deceleration && !onScreen()) {
        // Taken off the screen while coasting: it stops where it is. The screen that took
        // it away is not called back.
        stopMotion();
        return;
    }
    double t = std::clamp((MediaTime::now() - motionStart) / motionDuration, 0.0, 1.0);
    if (final)
        t = 1;
    double f;
    if (motionExponential) {
        // Dividing by the value at the end makes the curve reach 1 at t = 1. For a 2.85 s fling k
        // is about 5.7, and halfway through the time the content has covered about 95 percent of
        // the way.
        double k = motionDuration / kDecelerationTau;
        f = (1 - std::exp(-t * k)) / (1 - std::exp(-k));
    } else if (motion == Motion::Deceleration) {
        f = 1 - (1 - t) * (1 - t); // ease out
    } else {
        f = TimingFunction::easeInEaseOut().evaluate(t);
    }
    if (t >= 1)
        f = 1;
    applyOffset(motionFrom + (motionTo - motionFrom) * f);
    if (!final)
        return;
    // Kept because stopMotion clears it. Stopping before the callback lets the delegate start a
    // new motion that is not then wiped out.
    Motion ended = motion;
    stopMotion();
    auto self = shared_from_this();
    if (ended == Motion::Deceleration) {
        if (didEndDecelerating)
            didEndDecelerating(*this);
    } else if (didEndScrollingAnimation) {
        didEndScrollingAnimation(*this);
    }
}

void ScrollView::stopMotion() {
    // During a drag the tracking mode belongs to the drag and stays held. Stopping calls no
    // delegate, so an interrupted motion ends silently.
    if (motion == Motion::Deceleration && !dragging)
        releaseTracking();
    motion = Motion::None;
    // Resetting a weak pointer does not stop its timer, so each one is invalidated first.
    if (auto t = frameTimer.lock())
        t->invalidate();
    if (auto t = endTimer.lock())
        t->invalidate();
    frameTimer.reset();
    endTimer.reset();
}

} // namespace platform
