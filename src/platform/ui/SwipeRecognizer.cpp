/*
 * Judges a swipe from two samples, the finger's place and time at touch-down and at lift-off.
 * touchesBegan stores the first sample; touchesEnded measures the second against it and settles on
 * ended or failed. The path in between is not looked at here.
 */
#include "platform/ui/SwipeRecognizer.h"

#include <cmath>

namespace platform {

std::shared_ptr<SwipeRecognizer>
SwipeRecognizer::make(Direction direction, std::function<void(GestureRecognizer&)> action) {
    auto recognizer = std::make_shared<SwipeRecognizer>(direction);
    recognizer->onAction = std::move(action);
    return recognizer;
}

void SwipeRecognizer::touchesBegan(const TouchSet& touches) {
    if (touches.empty() || this->touches().size() != 1) {
        setState(GestureState::Failed);
        return;
    }
    _start = touches.front()->locationInView(nullptr);
    _startTime = touches.front()->timestamp();
}

void SwipeRecognizer::touchesEnded(const TouchSet& touches) {
    if (state() != GestureState::Possible || touches.empty())
        return;
    Point end = touches.front()->locationInView(nullptr);
    double dx = end.x - _start.x, dy = end.y - _start.y;
    double along = 0, across = 0;
    // Splits the move into distance along the wanted direction and distance across it. For Left, a
    // finger going from x 200 to 120 has dx -80, so along is 80 and it may stray up to 40 up or
    // down; a move to the right makes along negative and fails.
    switch (_direction) {
    case Direction::Left:
        along = -dx, across = dy;
        break;
    case Direction::Right:
        along = dx, across = dy;
        break;
    case Direction::Up:
        along = -dy, across = dx;
        break;
    case Direction::Down:
        along = dy, across = dx;
        break;
    }
    bool quick = touches.front()->timestamp() - _startTime <= maximumDuration;
    if (quick && along >= minimumDistance && std::fabs(across) <= along / 2)
        setState(GestureState::Ended);
    else
        setState(GestureState::Failed);
}

// A cancelled finger is no swipe: failing keeps the action from running.
void SwipeRecognizer::touchesCancelled(const TouchSet&) {
    setState(GestureState::Failed);
}

} // namespace platform
