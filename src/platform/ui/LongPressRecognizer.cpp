/*
 * Recognises a held press by letting a one-shot timer compete with the finger. Touch-down records
 * the start point and schedules the timer, which moves the state from Possible to Began. A lift, a
 * cancel, a second finger or too much movement before that stops the timer and moves the state to
 * Failed. Once begun, moves report Changed and the end of the touch reports Ended or Cancelled.
 */
#include "platform/ui/LongPressRecognizer.h"

#include "platform/foundation/Timer.h"

namespace platform {

std::shared_ptr<LongPressRecognizer>
LongPressRecognizer::make(double minimumPressDuration,
                          std::function<void(GestureRecognizer&)> action) {
    auto recognizer = std::make_shared<LongPressRecognizer>();
    recognizer->minimumPressDuration = minimumPressDuration;
    recognizer->onAction = std::move(action);
    return recognizer;
}

LongPressRecognizer::~LongPressRecognizer() {
    stopTimer();
}

void LongPressRecognizer::stopTimer() {
    if (auto t = timer.lock())
        t->invalidate();
    timer.reset();
}

void LongPressRecognizer::touchesBegan(const TouchSet& set) {
    if (state() != GestureState::Possible || set.empty())
        return;
    // A second finger fails a press that is still Possible; once it has begun, the guard above
    // returns first and extra fingers change nothing.
    if (touches().size() > 1) {
        stopTimer();
        setState(GestureState::Failed);
        return;
    }
    start = set.front()->locationInWindow();
    // The callback holds a weak reference, so a pending timer does not keep the recogniser alive.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    stopTimer();
    timer = Timer::schedule(
        minimumPressDuration, false,
        [weak](Timer&) {
            auto self = std::static_pointer_cast<LongPressRecognizer>(weak.lock());
            if (self && self->state() == GestureState::Possible && !self->touches().empty())
                self->setState(GestureState::Began);
        },
        RunLoopMode::Common);
}

void LongPressRecognizer::touchesMoved(const TouchSet& set) {
    if (set.empty())
        return;
    if (state() == GestureState::Possible) {
        // Measured from the touch-down point, not from the last move, so drift adds up: with 10
        // allowed, two moves of 6 the same way fail at 12.
        if (Point::distance(set.front()->locationInWindow(), start) > allowableMovement) {
            stopTimer();
            setState(GestureState::Failed);
        }
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void LongPressRecognizer::touchesEnded(const TouchSet&) {
    stopTimer();
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void LongPressRecognizer::touchesCancelled(const TouchSet&) {
    stopTimer();
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Cancelled);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void LongPressRecognizer::reset() {
    stopTimer();
    GestureRecognizer::reset();
}

} // namespace platform
