#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <functional>
#include <memory>

namespace platform {

/// Recognises one finger moving quickly along one axis: at least `minimumDistance` points
/// in its direction within `maximumDuration` seconds, straying at most half as far across.
/// It reports ended once, when the finger lifts; it fails for a slow or crooked move.
class SwipeRecognizer : public GestureRecognizer {
public:
    enum class Direction { Left, Right, Up, Down };

    static std::shared_ptr<SwipeRecognizer> make(Direction direction,
                                                 std::function<void(GestureRecognizer&)> action);
    explicit SwipeRecognizer(Direction direction) : _direction(direction) {
        cancelsTouchesInView = false;
    }

    Direction direction() const { return _direction; }
    double minimumDistance = 50;
    double maximumDuration = 0.5;

    void touchesBegan(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;

private:
    Direction _direction;
    Point _start;
    double _startTime = 0;
};

} // namespace platform
