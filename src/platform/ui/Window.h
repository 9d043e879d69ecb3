#pragma once

#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <optional>

namespace platform {

class GestureRecognizer;
class ViewController;

/// The window: the root of the view tree, which turns fingers into touches. Locations are
/// in the window's coordinates (the landscape interface once a landscape root controller is
/// set). A touch goes to the view hit at touch-down and sticks to it; the recognisers of
/// that view and its ancestors see it first. A touch-down on nothing is dropped.
class Window : public View {
public:
    static std::shared_ptr<Window> make(const Rect& frame);
    explicit Window(const Rect& frame) : View(frame) {}
    ~Window() override;

    /// Takes the controller's view as the window's content, filling it. A controller that
    /// turns only to landscape makes the window landscape.
    void setRootViewController(std::shared_ptr<ViewController> controller);
    ViewController* rootViewController() const { return root.get(); }
    /// The orientation the interface is laid out in: the one chosen for the root controller,
    /// else, without one, landscape right for a window wider than tall and portrait
    /// otherwise.
    InterfaceOrientation interfaceOrientation() const;
    /// Registers the window as the application's key window (which keeps it alive).
    void makeKeyAndVisible();
    /// A controller the window reports to, which a host may give it (nothing in the game
    /// does); held without ownership, so a controller that has gone reads as none.
    std::shared_ptr<ViewController> delegate() const { return windowDelegate.lock(); }
    void setDelegate(std::weak_ptr<ViewController> controller) {
        windowDelegate = std::move(controller);
    }

    void touchDown(int finger, Point location);
    void touchMove(int finger, Point location);
    void touchUp(int finger, Point location);
    void touchCancel(int finger);
    /// Cancels every touch (the application leaving the foreground).
    void cancelAllTouches();
    std::size_t activeTouchCount() const { return active.size(); }

    /// Sends touchesCancelled to the views of the recogniser's touches, which from then on go
    /// to recognisers only.
    void cancelTouchesInViews(GestureRecognizer& recognizer);

    const char* className() const override { return "Window"; }
    static const char* staticClassName() { return "Window"; }

private:
    struct Active {
        std::shared_ptr<Touch> touch;
        std::shared_ptr<View> view;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        bool viewCancelled = false;
    };
    void finish(int finger, TouchPhase phase, Point location);

    std::shared_ptr<ViewController> root;
    std::optional<InterfaceOrientation> rootOrientation;
    std::weak_ptr<ViewController> windowDelegate;
    std::map<int, Active> active;
    double lastTapTime = -1;
    Point lastTapLocation;
    int lastTapCount = 0;
};

} // namespace platform
