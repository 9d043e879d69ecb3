#pragma once

#include "platform/graphics/Point.h"
#include "shared/ElementKind.h"

#include <cstdint>

class b2World;
namespace platform {
class View;
}

/// One element as a builder or a screen hands it to a maker: where it goes (the top-left
/// corner of its view, in points with y down), how big it is (half sizes, or a radius for a
/// ball), whether it is static, an optional angle, and its kind. `extra` is the teleport
/// boxes' image number or the clamp's side.
struct ElementPlacement {
    b2World* world = nullptr;
    /// The view that takes the element's view (not owned).
    platform::View* parentView = nullptr;
    bool isStatic = false;
    bool setAngle = false;
    /// Radians in the engine's sense; applied only when `setAngle` is set.
    float angle = 0;
    platform::Point topLeft;
    float halfWidth = 0;
    float halfHeight = 0;
    /// Balls only.
    float radius = 0;
    ElementKind kind = ElementKind::None;
    std::int32_t extra = 0;
};
