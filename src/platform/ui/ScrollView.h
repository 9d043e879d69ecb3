#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Timer;

/// A view whose content (its subviews) scrolls: the content offset is the origin of its
/// bounds. A finger that comes down on the content goes first to the view under it (a
/// button highlights, a touch-down target runs); once it has moved more than 10 points the
/// scroll view takes it (the content gets touchesCancelled) and the content follows the
/// finger. Released with speed, the content decelerates (deterministically, on the clock),
/// with paging it settles on the nearest page in the direction of the fling (one page at
/// most), and beyond an edge it springs back. While a finger drags it or it decelerates the
/// main run loop is in tracking mode, and only while it is on the screen: a scroll view that
/// is freed, taken out of its window or hidden (itself or a view above it) lets go of the
/// mode at once (freed) or by the loop's next turn, and a deceleration stops where it is,
/// without a delegate call.
///
/// Delegate calls: didScroll at every offset change; willBeginDragging and
/// didEndDragging(willDecelerate) around a drag; didEndDecelerating when a deceleration
/// after a drag ends; didEndScrollingAnimation only when an animated `setContentOffset` or
/// `scrollRectToVisible` ends. Motion steps run on a 1/60 s timer; each motion ends exactly at
/// its end time.
class ScrollView : public View {
public:
    static std::shared_ptr<ScrollView> make(const Rect& frame = {});
    explicit ScrollView(const Rect& frame = {});
    ~ScrollView() override;

    Size contentSize() const { return content; }
    void setContentSize(Size size) { content = size; }
    Point contentOffset() const { return bounds().origin; }
    /// Not clamped to the content; an animated change takes 0.3 s, and one to the current
    /// offset does nothing.
    void setContentOffset(Point offset, bool animated = false);
    /// Scrolls the least distance that shows `rect` (content coordinates), within the content.
    void scrollRectToVisible(const Rect& rect, bool animated);

    bool pagingEnabled = false;
    bool scrollEnabled = true;
    bool bounces = true;
    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;
    bool isDragging() const { return dragging; }
    bool isDecelerating() const { return motion == Motion::Deceleration; }

    /// Shows the scroll indicators for a moment: a thin dark bar along the right edge (and
    /// one along the bottom when the content is wider than the view) whose length and place
    /// tell how much of the content is in sight and where, held for `kIndicatorHold` and
    /// then faded out over `kIndicatorFade`. Only for a direction the content can scroll in
    /// and whose indicator is switched on. The bars follow the content while they show and
    /// never take touches.
    void flashScrollIndicators();
    static constexpr double kIndicatorHold = 0.5;
    static constexpr double kIndicatorFade = 0.3;
    static constexpr double kIndicatorThickness = 3;
    /// The indicator bars once made (null before the first flash that needs them).
    View* verticalScrollIndicator() const { return verticalIndicator.get(); }
    View* horizontalScrollIndicator() const { return horizontalIndicator.get(); }

    std::function<void(ScrollView&)> didScroll;
    std::function<void(ScrollView&)> willBeginDragging;
    std::function<void(ScrollView&, bool willDecelerate)> didEndDragging;
    std::function<void(ScrollView&)> didEndDecelerating;
    std::function<void(ScrollView&)> didEndScrollingAnimation;

    const char* className() const override { return "ScrollView"; }
    static const char* staticClassName() { return "ScrollView"; }

private:
    class PanTracker;
    enum class Motion { None, Animation, Deceleration };

    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    Point maxOffset() const;
    Point clampToContent(Point offset) const;
    void applyOffset(Point offset);
    void beginDrag(Point finger);
    void dragTo(Point finger, double time);
    void endDrag(Point finger, double time);
    void startMotion(Motion kind, Point target, double duration, bool exponential);
    void stepMotion(bool final);
    void stopMotion();
    /// Holds the run loop's tracking mode while dragging or decelerating on the screen.
    void holdTracking();
    void releaseTracking();
    bool tracksOnScreen() const;
    bool onScreen() const;
    Point releaseVelocity() const;
    void placeIndicators();

    std::shared_ptr<PanTracker> panTracker;
    bool holdsTracking = false;
    Size content;
    bool dragging = false;
    Point dragStartOffset;
    Point dragStartFinger;
    Point pageAtDragStart;
    std::vector<std::pair<double, Point>> samples;
    Motion motion = Motion::None;
    Point motionFrom;
    Point motionTo;
    double motionStart = 0;
    double motionDuration = 0;
    bool motionExponential = false;
    std::weak_ptr<Timer> frameTimer;
    std::weak_ptr<Timer> endTimer;
    std::shared_ptr<View> verticalIndicator;
    std::shared_ptr<View> horizontalIndicator;
};

} // namespace platform
