#pragma once

#include "platform/ui/Touch.h"

#include <functional>
#include <memory>

namespace platform {

class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

/// Watches the touches that land in its view or below it, before the view itself sees
/// them. When it begins and `cancelsTouchesInView` is set, the window cancels those touches
/// in the view (touchesCancelled) and they go on to the recogniser alone. `onAction` runs
/// for each of began, changed, ended and cancelled. Main thread only.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    virtual ~GestureRecognizer() = default;

    GestureState state() const { return current; }
    /// The view it is attached to; null before it is attached.
    View* view() const { return attachedView; }
    Point locationInView(const View* view) const;

    bool enabled = true;
    bool cancelsTouchesInView = true;
    std::function<void(GestureRecognizer&)> onAction;

    virtual void touchesBegan(const TouchSet& touches) { (void)touches; }
    virtual void touchesMoved(const TouchSet& touches) { (void)touches; }
    virtual void touchesEnded(const TouchSet& touches) { (void)touches; }
    virtual void touchesCancelled(const TouchSet& touches) { (void)touches; }
    /// Back to Possible once all its touches have ended.
    virtual void reset();

protected:
    void setState(GestureState state);
    const TouchSet& touches() const { return tracked; }

private:
    friend class View;
    friend class Window;
    View* attachedView = nullptr;
    TouchSet tracked;
    GestureState current = GestureState::Possible;
};

} // namespace platform
