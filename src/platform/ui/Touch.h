#pragma once

#include "platform/graphics/Point.h"

#include <memory>
#include <vector>

namespace platform {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

/// One finger on the window. The same object stands for the finger from touch-down to
/// lift-off, so handlers may compare touches by identity.
class Touch {
public:
    TouchPhase phase() const { return touchPhase; }
    /// Media time of the last change.
    double timestamp() const { return time; }
    /// Taps in quick succession at about the same place: 1, 2, …
    int tapCount() const { return taps; }
    /// The view hit at touch-down, to which the touch sticks; null once that view is gone.
    View* view() const { return hitView.lock().get(); }
    Window* window() const { return owner; }

    Point locationInWindow() const { return location; }
    Point previousLocationInWindow() const { return previous; }
    /// The location in `view`'s coordinates (the window's when null).
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;

private:
    friend class Window;
    std::weak_ptr<View> hitView;
    Window* owner = nullptr;
    Point location;
    Point previous;
    TouchPhase touchPhase = TouchPhase::Began;
    double time = 0;
    int taps = 1;
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

} // namespace platform
