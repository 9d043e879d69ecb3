/*
 * Hands each touch event unchanged to the same method of the next responder, so it climbs until an
 * override handles it or nextResponder returns null and it is dropped.
 */
#include "platform/ui/Responder.h"

namespace platform {

void Responder::touchesBegan(const TouchSet& touches) {
    if (Responder* next = nextResponder())
        next->touchesBegan(touches);
}

void Responder::touchesMoved(const TouchSet& touches) {
    if (Responder* next = nextResponder())
        next->touchesMoved(touches);
}

void Responder::touchesEnded(const TouchSet& touches) {
    if (Responder* next = nextResponder())
        next->touchesEnded(touches);
}

void Responder::touchesCancelled(const TouchSet& touches) {
    if (Responder* next = nextResponder())
        next->touchesCancelled(touches);
}

} // namespace platform
