#pragma once

#include <cstdint>

/// The application's life-cycle state, written only by the application delegate's
/// callbacks; `None` before the first one.
enum class AppState : std::int32_t {
    None = 0,
    Active = 1,
    Background = 2,
    EnteringForeground = 3,
    ResigningActive = 4,
};
