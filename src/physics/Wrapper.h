#pragma once

#include <cstdint>

class b2MouseJoint;
namespace platform {
class Touch;
}

/// One finger of a drag: the mouse joint it drives (not owned: the world owns it; none until
/// the finger grabs an element and after the joint goes), the world y where it grabbed (the
/// joint's target keeps it, so the element follows the finger sideways only), the touch it
/// follows (not retained; compared by identity), and the moves handled since the grab.
class Wrapper {
public:
    b2MouseJoint* joint() const { return mouseJoint; }
    void setJoint(b2MouseJoint* value) { mouseJoint = value; }
    float beganMouseJointY() const { return grabY; }
    void setBeganMouseJointY(float value) { grabY = value; }
    const platform::Touch* touch() const { return finger; }
    void setTouch(const platform::Touch* value) { finger = value; }
    std::int32_t touchFirst() const { return moves; }
    void setTouchFirst(std::int32_t value) { moves = value; }

private:
    b2MouseJoint* mouseJoint = nullptr;
    float grabY = 0;
    const platform::Touch* finger = nullptr;
    std::int32_t moves = 0;
};

// The screens and layouts name the same record differently.
using WrapperIphone = Wrapper;
using Wrapper1 = Wrapper;
using WrapperIphone1 = Wrapper;
