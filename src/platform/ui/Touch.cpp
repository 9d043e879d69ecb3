/*
 * Converts a finger's stored window points into a view's coordinates, returning them unchanged
 * when no view is given.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace platform {

Point Touch::locationInView(const View* view) const {
    return view ? view->convertPointFrom(location, nullptr) : location;
}

Point Touch::previousLocationInView(const View* view) const {
    return view ? view->convertPointFrom(previous, nullptr) : previous;
}

} // namespace platform
