#pragma once

#include "platform/ui/TextField.h"

#include <memory>

/// A text field that can let touches through: with `passThroughEvents` set, touches that
/// begin and end go to the next responder first, then to the field as usual.
class OvTextField : public platform::TextField {
public:
    static std::shared_ptr<OvTextField> make(const platform::Rect& frame);
    explicit OvTextField(const platform::Rect& frame) : TextField(frame) {}

    bool passThroughEvents() const { return _passThroughEvents; }
    void setPassThroughEvents(bool pass) { _passThroughEvents = pass; }

    void touchesBegan(const platform::TouchSet& touches) override;
    void touchesEnded(const platform::TouchSet& touches) override;

private:
    bool _passThroughEvents = false;
};
