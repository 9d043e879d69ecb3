/*
 * Stores velocity as a position difference, so gravity applied before update moves the point twice
 * that step.
 */
#include "physics/VPoint.h"

void VPoint::setPos(float newX, float newY) {
    px = oldx = newX;
    py = oldy = newY;
}

void VPoint::applyGravity(float dt) {
    py += 10.0f * dt;
}

void VPoint::update() {
    float newX = px + (px - oldx);
    float newY = py + (py - oldy);
    oldx = px;
    oldy = py;
    px = newX;
    py = newY;
}
