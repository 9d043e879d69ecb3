/*
 * Offers touches that begin or end to the next responder while pass-through is on, then hands the
 * same touches to the base text field whether or not a next responder exists.
 */
#include "ostrana/ui/OvTextField.h"

std::shared_ptr<OvTextField> OvTextField::make(const platform::Rect& frame) {
    return std::make_shared<OvTextField>(frame);
}

void OvTextField::touchesBegan(const platform::TouchSet& touches) {
    if (_passThroughEvents)
        if (auto* next = nextResponder())
            next->touchesBegan(touches);
    TextField::touchesBegan(touches);
}

void OvTextField::touchesEnded(const platform::TouchSet& touches) {
    if (_passThroughEvents)
        if (auto* next = nextResponder())
            next->touchesEnded(touches);
    TextField::touchesEnded(touches);
}
