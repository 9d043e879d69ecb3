#pragma once

#include "platform/ui/Touch.h"

namespace platform {

/// Something that handles touches. The defaults pass the touches on to the next responder:
/// for a view, its view controller when it is that controller's root view, else its
/// superview; for a view controller, its view's superview.
class Responder {
public:
    virtual ~Responder() = default;
    virtual Responder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const TouchSet& touches);
    virtual void touchesMoved(const TouchSet& touches);
    virtual void touchesEnded(const TouchSet& touches);
    virtual void touchesCancelled(const TouchSet& touches);
};

} // namespace platform
