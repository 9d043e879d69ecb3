#pragma once

#include "shared/AppState.h"

#include <memory>
#include <vector>

namespace platform {
class Animation;
class Layer;
} // namespace platform

/// A layer animation frozen while the application was in the background: the layer that ran
/// it (paused: speed 0, time offset = its time when the animation stopped) and the animation.
struct PausedAnimation {
    std::shared_ptr<platform::Layer> parentLayer;
    std::shared_ptr<const platform::Animation> animation;
};

/// How the application stands. `deviceIsPad` is set once at launch from the interface
/// idiom; `appState` follows the life-cycle callbacks.
struct AppStatus {
    bool deviceIsPad = false;
    AppState appState = AppState::None;
    /// Emptied on entering the background, filled by the animation service while there,
    /// resumed (and each entry removed) on becoming active.
    std::vector<PausedAnimation> pausedAnimations;
};

AppStatus& appStatus();
