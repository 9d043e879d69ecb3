#pragma once

#include "platform/graphics/Size.h"
#include "shared/DeviceLayout.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Button;
class GestureRecognizer;
class Label;
class OutletTable;
class ScrollView;
class View;
} // namespace platform

/// The settings window of the home screen: the main page with the music, sound-effects and
/// cloud switches, the reset page, the info page whose Yes button wipes the saved progress
/// when held for three seconds, the about page with its scrolling credits, and the three
/// legal pages opened in the desktop's browser, at their fixed paths on the legal host. The
/// window and its pages come from the home screen's interface file; this class sizes and
/// styles them at every opening.
class SettingsWindow {
public:
    /// The press on the info page's Yes button that resets the progress.
    static constexpr double kResetPressSeconds = 3.0;

    /// What the window reaches of its screen, given once the screen is set up.
    struct Context {
        DeviceLayout layout = DeviceLayout::Tablet;
        /// The home screen, which the window is added to while it is open.
        platform::View* homeView = nullptr;
        /// Removes the pack room's six slots (buttons, badges, labels).
        std::function<void()> clearRoom;
        /// Builds the pack room afresh from the progress files.
        std::function<void()> createRoomView;
    };

    SettingsWindow();
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    /// The window's outlets and actions in the home screen's file; the credits labels are
    /// named differently in the tablet's file and the phones'.
    void declareOutlets(platform::OutletTable& table, DeviceLayout layout);
    /// Takes the window off the screen until it is opened and gives the Yes button its
    /// long-press recogniser, once for the life of the screen.
    void setUp(Context context);

    void optionBtnTapped();
    void initializeSettingView();
    /// The faces of the window's buttons and texts, as it opens with them.
    void styleTexts();
    void optionWindowCloseTapped();

    // Pages.
    void resetGameBtnTapped();
    void infoBtnTapped();
    void aboutUsBtnTapped();
    void resetGameBackBtnTapped();
    void infoBackBtnTapped();
    void infoNoBtnTapped();
    void aboutUsBackBtnTapped();
    void infoYesBtnTapped();

    // Legal pages.
    void eulaBtnTapped();
    void privacyBtnTapped();
    void termsBtnTapped();

    // Switches.
    void musicSegYesBtnTapped();
    void musicSegNoBtnTapped();
    void soundSegYesBtnTapped();
    void soundSegNoBtnTapped();
    void iCloudSegYesBtnTapped();
    void iCloudSegNoBtnTapped();

    /// The recogniser's report: only "began" (three seconds down) resets.
    void longPressOnResetYes(platform::GestureRecognizer& recognizer);
    /// Wipes the saved progress all or nothing (`ProgressReset`; the achievements too on
    /// phones), clears what the progress held in memory and rebuilds the pack room. When the
    /// progress file cannot be written nothing changes.
    void resetProgress();

    /// Removes the window and its pages from the screen and lets go of them.
    void destroy();

    /// The cloud switch's position; it is shown only, nothing is synchronised.
    bool cloudSwitchOn() const { return cloudOn; }

    std::shared_ptr<platform::View> optionWindowView;
    std::shared_ptr<platform::View> optionView;
    std::shared_ptr<platform::View> resetGameView;
    std::shared_ptr<platform::View> infoSettingView;
    std::shared_ptr<platform::View> aboutUsView;
    std::shared_ptr<platform::ScrollView> aboutScroll;
    std::shared_ptr<platform::Button> optionCloseBtn;
    std::shared_ptr<platform::Button> resetGameBtn, infoBtn, aboutUsBtn;
    std::shared_ptr<platform::Button> resetGameBackBtn, infoBackBtn, aboutUsBackBtn;
    std::shared_ptr<platform::Button> infoYesBtn, infoNoBtn;
    std::shared_ptr<platform::Button> eulaBtn, privacyBtn, termsBtn;
    std::shared_ptr<platform::Button> musicSegYesBtn, musicSegNoBtn;
    std::shared_ptr<platform::Button> soundSegYesBtn, soundSegNoBtn;
    std::shared_ptr<platform::Button> iCloudSegYesBtn, iCloudSegNoBtn;
    std::shared_ptr<platform::Label> agreementNote, about_game, about_developer;
    /// The credits title and names, the special-thanks title and names.
    std::shared_ptr<platform::Label> creditsTitle, creditsNames, thanksTitle, thanksNames;

private:
    bool pad() const { return context.layout == DeviceLayout::Tablet; }
    /// Shows `page` alone of the four pages.
    void showPage(platform::View* page);
    void setSwitch(platform::Button& yes, platform::Button& no, bool on);
    /// Opens `path` on the legal pages' host (the setting `legal.host`) over https; an unset
    /// or malformed host is said once in the log and opens nothing.
    void openLegalPage(const char* path, const char* what);

    Context context;
    bool cloudOn = false;
    std::shared_ptr<platform::GestureRecognizer> resetPress;
};
