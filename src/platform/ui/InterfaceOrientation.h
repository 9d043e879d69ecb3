#pragma once

namespace platform {

/// The interface orientations, numbered as the phone numbers them (the social client stores
/// them as numbers: 3 landscape right, 4 landscape left).
enum class InterfaceOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

/// Bit masks of supported orientations.
struct InterfaceOrientationMask {
    static constexpr unsigned kPortrait = 1u << 1;
    static constexpr unsigned kPortraitUpsideDown = 1u << 2;
    static constexpr unsigned kLandscapeRight = 1u << 3;
    static constexpr unsigned kLandscapeLeft = 1u << 4;
    static constexpr unsigned kLandscape = kLandscapeRight | kLandscapeLeft;
    static constexpr unsigned kAllButUpsideDown = kPortrait | kLandscape;
};

} // namespace platform
