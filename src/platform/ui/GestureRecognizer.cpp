/*
 * Stores a gesture's state and reports it: the new state is set first, then on Began the window
 * may cancel the view's touches, and last `onAction` runs.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

Point GestureRecognizer::locationInView(const View* view) const {
    if (tracked.empty())
        return {};
    return tracked.front()->locationInView(view);
}

void GestureRecognizer::reset() {
    current = GestureState::Possible;
}

void GestureRecognizer::setState(GestureState state) {
    current = state;
    // Held to the end, since `onAction` may drop the last other reference to this recogniser.
    auto keep = shared_from_this();
    if (state == GestureState::Began && cancelsTouchesInView && attachedView)
        if (Window* window = attachedView->window())
            window->cancelTouchesInViews(*this);
    if (state == GestureState::Began || state == GestureState::Changed ||
        state == GestureState::Ended || state == GestureState::Cancelled)
        if (onAction)
            onAction(*this);
}

} // namespace platform
