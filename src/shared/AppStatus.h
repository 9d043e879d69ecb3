#pragma once

#include "shared/AppState.h"

/// How the application stands. `deviceIsPad` is set once at launch from the interface
/// idiom; `appState` follows the life-cycle callbacks.
struct AppStatus {
    bool deviceIsPad = false;
    AppState appState = AppState::None;
};

AppStatus& appStatus();
