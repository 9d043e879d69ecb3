/*
 * Lays out a root controller's interface in the window and turns raw finger events into touches
 * for views and gesture recognisers. A touch-down picks the view and the recogniser list and
 * stores them by finger number in `active`; moves, ups and cancels look that entry up and do
 * nothing when there is none. Recognisers hear each event before the view and can take the touch
 * away from it through `cancelTouchesInViews`. Ends and cancels both go through `finish`, which
 * drops the entry and resets recognisers left without touches.
 */
#include "platform/ui/Window.h"

#include "platform/animation/MediaTime.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <algorithm>

namespace platform {

namespace {
// Taps closer than this in time and place count as one multi-tap.
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 20;
} // namespace

std::shared_ptr<Window> Window::make(const Rect& frame) {
    return std::make_shared<Window>(frame);
}

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    // The old view is removed only if it was loaded, because `view()` would otherwise build it
    // just to take it away.
    if (root && root->isViewLoaded())
        root->view()->removeFromSuperview();
    root = std::move(controller);
    // Cleared before the null check, so that without a root `interfaceOrientation` falls back on
    // the window's shape.
    rootOrientation.reset();
    if (!root)
        return;
    // The application has its say: the first of the controller's orientations, in its
    // order of preference, that the application also allows in this window.
    auto orientation = root->preferredInterfaceOrientation();
    // Without an application delegate all four orientations are allowed, and the controller alone
    // decides.
    unsigned allowed =
        InterfaceOrientationMask::kAllButUpsideDown | InterfaceOrientationMask::kPortraitUpsideDown;
    if (auto* delegate = Application::shared().delegate())
        allowed = delegate->supportedInterfaceOrientationsForWindow(Application::shared(), this);
    for (auto o : {InterfaceOrientation::LandscapeRight, InterfaceOrientation::LandscapeLeft,
                   InterfaceOrientation::Portrait, InterfaceOrientation::PortraitUpsideDown}) {
        // The mask has one bit per orientation, at the position of the enumerator's value. If no
        // orientation passes both tests, the controller's preferred one stands.
        unsigned bit = 1u << static_cast<unsigned>(o);
        if ((allowed & bit) && root->shouldAutorotateToInterfaceOrientation(o)) {
            orientation = o;
            break;
        }
    }
    rootOrientation = orientation;
    Rect b = bounds();
    // Sorting the sides makes the result independent of how the window was shaped before: 320 ×
    // 480 and 480 × 320 both give 480 × 320 for landscape.
    double longSide = std::max(b.width(), b.height()), shortSide = std::min(b.width(), b.height());
    bool landscape = orientation == InterfaceOrientation::LandscapeLeft ||
                     orientation == InterfaceOrientation::LandscapeRight;
    Rect interface =
        landscape ? Rect::make(0, 0, longSide, shortSide) : Rect::make(0, 0, shortSide, longSide);
    setFrame(interface);
    // `view()` may load the view here, so the orientation and window frame are set first and
    // `viewDidLoad` can already read them.
    auto view = root->view();
    view->setFrame(interface);
    addSubview(view);
    if (landscape) {
        root->willRotateToInterfaceOrientation(orientation, 0);
        root->didRotateFromInterfaceOrientation(InterfaceOrientation::Portrait);
    }
}

InterfaceOrientation Window::interfaceOrientation() const {
    if (rootOrientation)
        return *rootOrientation;
    Rect b = bounds();
    return b.width() > b.height() ? InterfaceOrientation::LandscapeRight
                                  : InterfaceOrientation::Portrait;
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    // `shared_from_this` needs a window owned by a `shared_ptr`, as `make` returns; one built on
    // the stack would throw.
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

void Window::touchDown(int finger, Point location) {
    if (active.count(finger))
        return;
    View* hit = hitTest(location);
    // A scroll view reached through another view's hit test still lets the content under
    // the finger take the touch.
    if (auto* scroll = dynamic_cast<ScrollView*>(hit))
        if (View* inner = scroll->View::hitTest(scroll->convertPointFrom(location, nullptr)))
            hit = inner;
    if (!hit)
        return;
    // An exclusive view shares the window with no other touched view, whichever of the two was
    // touched first. A second finger on the same view needs `multipleTouchEnabled`. A refused
    // finger gets no entry, so its later moves and its end are ignored too.
    for (const auto& [id, a] : active) {
        if (a.view.get() != hit && (a.view->exclusiveTouch || hit->exclusiveTouch))
            return;
        if (a.view.get() == hit && !hit->multipleTouchEnabled)
            return;
    }
    auto touch = std::make_shared<Touch>();
    touch->owner = this;
    touch->hitView = hit->weak_from_this();
    touch->location = touch->previous = location;
    touch->touchPhase = TouchPhase::Began;
    touch->time = MediaTime::now();
    // Measured from the end of the last finished touch to this touch-down. After a single tap that
    // ended at 10.0 s, a touch at 10.3 s and 15 units away gets `taps` 2; at 10.4 s it starts
    // again at 1. The initial `lastTapTime` of −1 means no earlier tap.
    bool again = lastTapTime >= 0 && touch->time - lastTapTime <= kMultiTapInterval &&
                 Point::distance(location, lastTapLocation) <= kMultiTapDistance;
    touch->taps = again ? lastTapCount + 1 : 1;

    Active entry;
    entry.touch = touch;
    entry.view = hit->shared_from_this();
    // The list runs from the hit view outwards and is fixed for the life of the touch: a
    // recogniser enabled later does not join it.
    for (View* v = hit; v; v = v->superview())
        for (const auto& r : v->gestureRecognizers())
            if (r->enabled)
                entry.recognizers.push_back(r);
    // Stored before the recognisers run, so that one calling `cancelTouchesInViews` from
    // `touchesBegan` finds this touch.
    active[finger] = entry;

    TouchSet set{touch};
    for (const auto& r : entry.recognizers) {
        r->tracked.push_back(touch);
        r->touchesBegan(set);
    }
    // Looked up again because a recogniser may have ended the touch or cancelled it for the view;
    // the local `entry` would not show either.
    auto it = active.find(finger);
    if (it != active.end() && !it->second.viewCancelled)
        entry.view->touchesBegan(set);
}

void Window::touchMove(int finger, Point location) {
    auto it = active.find(finger);
    if (it == active.end())
        return;
    // A copy keeps the touch, view and recognisers alive even if a handler removes the map entry.
    Active entry = it->second;
    entry.touch->previous = entry.touch->location;
    entry.touch->location = location;
    entry.touch->touchPhase = TouchPhase::Moved;
    entry.touch->time = MediaTime::now();
    TouchSet set{entry.touch};
    for (const auto& r : entry.recognizers)
        r->touchesMoved(set);
    it = active.find(finger);
    if (it != active.end() && !it->second.viewCancelled)
        entry.view->touchesMoved(set);
}

void Window::touchUp(int finger, Point location) {
    finish(finger, TouchPhase::Ended, location);
}

void Window::touchCancel(int finger) {
    auto it = active.find(finger);
    if (it != active.end())
        finish(finger, TouchPhase::Cancelled, it->second.touch->location);
}

void Window::cancelAllTouches() {
    // The numbers are collected first because `touchCancel` erases from `active`, which would
    // invalidate the loop's iterator.
    std::vector<int> fingers;
    for (const auto& [id, a] : active)
        fingers.push_back(id);
    for (int id : fingers)
        touchCancel(id);
}

void Window::finish(int finger, TouchPhase phase, Point location) {
    auto it = active.find(finger);
    if (it == active.end())
        return;
    Active entry = it->second;
    // Erased before any handler runs, so a nested end or cancel for the same finger returns at
    // once.
    active.erase(it);
    entry.touch->previous = entry.touch->location;
    entry.touch->location = location;
    entry.touch->touchPhase = phase;
    entry.touch->time = MediaTime::now();
    // Cancelled touches leave the tap record alone and so neither extend nor break a multi-tap.
    if (phase == TouchPhase::Ended) {
        lastTapTime = entry.touch->time;
        lastTapLocation = location;
        lastTapCount = entry.touch->taps;
    }
    TouchSet set{entry.touch};
    for (const auto& r : entry.recognizers) {
        if (phase == TouchPhase::Ended)
            r->touchesEnded(set);
        else
            r->touchesCancelled(set);
    }
    if (!entry.viewCancelled) {
        if (phase == TouchPhase::Ended)
            entry.view->touchesEnded(set);
        else
            entry.view->touchesCancelled(set);
    }
    // Done after the callbacks, so recognisers still have the touch in `tracked` while they handle
    // its end. One following two fingers is reset only when the second has gone.
    for (const auto& r : entry.recognizers) {
        auto& tracked = r->tracked;
        tracked.erase(std::remove(tracked.begin(), tracked.end(), entry.touch), tracked.end());
        if (tracked.empty())
            r->reset();
    }
}

void Window::cancelTouchesInViews(GestureRecognizer& recognizer) {
    for (auto& [id, a] : active) {
        if (a.viewCancelled)
            continue;
        bool mine = std::find(recognizer.tracked.begin(), recognizer.tracked.end(), a.touch) !=
                    recognizer.tracked.end();
        if (!mine)
            continue;
        // Set before the callback, so the view is told of the cancellation once, even if this
        // method is entered again.
        a.viewCancelled = true;
        TouchPhase phase = a.touch->touchPhase;
        a.touch->touchPhase = TouchPhase::Cancelled;
        auto view = a.view;
        auto touch = a.touch;
        view->touchesCancelled({touch});
        // The touch is still live for the recognisers, so it gets back the phase it had before the
        // view was told.
        touch->touchPhase = phase;
    }
}

} // namespace platform
