#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <memory>

namespace platform {

class Timer;

/// Begins when one finger has stayed down `minimumPressDuration` seconds without moving
/// more than `allowableMovement` points; it then cancels the touch in its view, so the
/// view's tap never completes (a button gets touchesCancelled instead of touch-up). Reports
/// began at that moment, changed on moves, and ended when the finger lifts.
class LongPressRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<LongPressRecognizer>
    make(double minimumPressDuration, std::function<void(GestureRecognizer&)> action);
    ~LongPressRecognizer() override;

    double minimumPressDuration = 0.5;
    double allowableMovement = 10;

    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;
    void reset() override;

private:
    void stopTimer();

    std::weak_ptr<Timer> timer;
    Point start;
};

} // namespace platform
