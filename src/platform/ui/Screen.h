#pragma once

#include "platform/graphics/Rect.h"

#include <string>

namespace platform {

enum class UserInterfaceIdiom { Phone, Pad };

/// The device's screen: its portrait bounds in points, its scale (pixels per point) and the
/// interface idiom. The three devices the game knows are all retina (scale 2).
class Screen {
public:
    Screen(Size portraitSize, double scale, UserInterfaceIdiom idiom)
        : size(portraitSize), pixelScale(scale), kind(idiom) {}

    /// 768 × 1024, pad.
    static Screen tablet() { return {{768, 1024}, 2, UserInterfaceIdiom::Pad}; }
    /// 320 × 480, phone.
    static Screen phone() { return {{320, 480}, 2, UserInterfaceIdiom::Phone}; }
    /// 320 × 568, phone.
    static Screen tallPhone() { return {{320, 568}, 2, UserInterfaceIdiom::Phone}; }

    /// The screen the program runs on (the tablet until set).
    static const Screen& main();
    static void setMain(const Screen& screen);

    /// Portrait bounds, as the game reads them (a tall phone is 568 high).
    Rect bounds() const { return Rect::make(0, 0, size.width, size.height); }
    Size landscapeSize() const { return {size.height, size.width}; }
    double scale() const { return pixelScale; }
    UserInterfaceIdiom idiom() const { return kind; }

private:
    Size size;
    double pixelScale = 2;
    UserInterfaceIdiom kind = UserInterfaceIdiom::Pad;
};

} // namespace platform
