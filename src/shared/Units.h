#pragma once

#include <box2d/b2_math.h>

/// Points on the screen against metres in the world. The screen measures from its top-left
/// corner with y downwards; the world from the bottom edge with y upwards. H is the
/// landscape screen height in points (768 on tablets, 320 on both phones).
inline constexpr float kPointsPerMetre = 32.0f;

struct ScreenPoint {
    float x = 0;
    float y = 0;
};

/// The world position of a view centre (cx, cy).
inline b2Vec2 worldFromScreen(float cx, float cy, float screenHeight) {
    return b2Vec2(cx / kPointsPerMetre, (screenHeight - cy) / kPointsPerMetre);
}

/// The view centre of a world position.
inline ScreenPoint screenFromWorld(const b2Vec2& p, float screenHeight) {
    return ScreenPoint{kPointsPerMetre * p.x, screenHeight - kPointsPerMetre * p.y};
}

/// The view rotation that shows a body turned by `bodyAngle` (the world turns
/// counter-clockwise with y up, the screen clockwise with y down).
inline float viewRotationForBodyAngle(float bodyAngle) {
    return -bodyAngle;
}
