#pragma once

#include "platform/ui/Button.h"

/// A button that remembers the touches of its last touch-began and touch-ended calls, so
/// that whoever it calls can learn where the finger was.
class OvEventButton : public platform::Button {
public:
    using Button::Button;

    const platform::TouchSet& lastBeganEvent() const { return _lastBegan; }
    const platform::TouchSet& lastEndedEvent() const { return _lastEnded; }

    void touchesBegan(const platform::TouchSet& touches) override {
        _lastBegan = touches;
        Button::touchesBegan(touches);
    }
    void touchesEnded(const platform::TouchSet& touches) override {
        _lastEnded = touches;
        Button::touchesEnded(touches);
    }

    const char* className() const override { return "OvEventButton"; }

private:
    platform::TouchSet _lastBegan;
    platform::TouchSet _lastEnded;
};
