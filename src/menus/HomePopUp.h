#pragma once

#include "shared/DeviceLayout.h"

#include <memory>
#include <string>

namespace platform {
class Button;
class ImageView;
class Label;
class View;
} // namespace platform

/// The menus' one message box: three centred lines and an OK button on a panel that
/// bounces in over the shared black backdrop, which takes every other touch while it is up.
/// Layout 1 serves the level-select lock message, layout 2 the reward pack's.
class HomePopUp {
public:
    HomePopUp(platform::View& homeView, DeviceLayout layout, int offset_iphone);
    ~HomePopUp();
    HomePopUp(const HomePopUp&) = delete;
    HomePopUp& operator=(const HomePopUp&) = delete;

    void displayPopUp(const std::string& text1, const std::string& text2, const std::string& text3,
                      int layout);
    void hidePopUp();
    bool isShown() const { return popUp != nullptr; }
    platform::Button* okButton() const { return OKBtn.get(); }
    /// The three lines shown, empty when no pop-up is up.
    std::string text(int line) const;

private:
    platform::View& home;
    DeviceLayout layout;
    int offset_iphone;
    std::shared_ptr<platform::ImageView> popUp;
    std::shared_ptr<platform::Button> OKBtn;
    std::shared_ptr<platform::Label> popUPText, popUPText1, popUPText2;
};
