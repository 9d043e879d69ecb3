#include "physics/VStick.h"

#include "physics/VPoint.h"

#include <cmath>

VStick::VStick(VPoint* a, VPoint* b)
    : pointA(a), pointB(b), hypotenuse(std::hypot(b->x() - a->x(), b->y() - a->y())) {
}

void VStick::contract() {
    float dx = pointB->x() - pointA->x();
    float dy = pointB->y() - pointA->y();
    // The length as the library's hypot gives it (the sum of squares in double, rounded
    // once), without its slow path for magnitudes a rope never has.
    float h =
        static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    // Two points on top of each other have no direction to correct along.
    if (h == 0.0f)
        return;
    float offX = (hypotenuse - h) * dx / h * 0.5f;
    float offY = (hypotenuse - h) * dy / h * 0.5f;
    pointA->setX(pointA->x() - offX);
    pointA->setY(pointA->y() - offY);
    pointB->setX(pointB->x() + offX);
    pointB->setY(pointB->y() + offY);
}
