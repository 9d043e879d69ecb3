#pragma once

#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "shared/DeviceLayout.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Button;
class ImageView;
class Label;
class View;
} // namespace platform

/// The shop's two pop-ups over its host view: the refusal pop-up (one text, one button)
/// and the notice pop-up (title, message, footnote and " OK "). Each lies on the shared
/// black backdrop and enters with the shared bounce; closing one puts the backdrop back
/// where it lay before (under the tablet's level-complete view, for one). Main thread only.
class StorePopUps {
public:
    struct Context {
        /// The view the pop-ups go on (the shop view, or the gameplay screen's view).
        platform::View* host = nullptr;
        std::function<DeviceLayout()> layout;
        /// Where each pop-up is centred.
        std::function<platform::Point()> refusalCentre;
        std::function<platform::Point()> noticeCentre;
        /// The buttons' actions (`NOBtnTapped`, `OKBtnAlertTapped` of the host).
        std::function<void()> noTapped;
        std::function<void()> okTapped;
    };

    explicit StorePopUps(Context context);
    ~StorePopUps();
    StorePopUps(const StorePopUps&) = delete;
    StorePopUps& operator=(const StorePopUps&) = delete;

    void displayPopUp(const std::string& text);
    void hidePopUp();
    /// Layout 2 is the shop's; layout 1 has a larger, one-line message.
    void displayAlertPopUp(const std::string& title, const std::string& message,
                           const std::string& footnote, int layout);
    void hideAlertPopUp();

    bool isShown() const;

    // The views of the pop-up shown last.
    std::shared_ptr<platform::ImageView> popUp;
    std::shared_ptr<platform::Button> OKBtn, NOBtn;
    std::shared_ptr<platform::Label> popUPText, popUPText1, popUPText2;

private:
    bool tablet() const;
    void layBackdrop();
    void restoreBackdrop();
    std::shared_ptr<platform::ImageView> makePopUp(double phoneWidth, double phoneHeight,
                                                   platform::Point centre);
    std::shared_ptr<platform::Button> makeButton(const std::string& title, platform::Rect tablet,
                                                 platform::Rect phone,
                                                 const std::function<void()>& action);
    void removeAll();

    Context context;
    std::weak_ptr<platform::View> backdropParent;
    std::weak_ptr<platform::View> backdropAbove;
};
