/*
 * Runs a settings window whose views come from an interface file and are bound here by name. The
 * outlets must be filled before setUp, which keeps the context and prepares the window while it is
 * off the screen; optionBtnTapped then adds it to the home view and lays out its pages. From there
 * the button actions swap pages through showPage, flip the shared audio switches, or open a web
 * page whose host comes from a setting. The progress reset hangs on a long-press recogniser, not
 * on the button's tap, and destroy detaches that recogniser together with the window.
 */
#include "menus/SettingsWindow.h"

#include "app/AudioPlayerController.h"
#include "app/ProgressReset.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/Image.h"
#include "platform/services/Browser.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawAhead.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressRecognizer.h"
#include "platform/ui/OutletTable.h"
#include "platform/ui/ScrollView.h"
#include "shared/AudioSwitches.h"
#include "shared/JarScene.h"
#include "shared/MachinePhases.h"
#include "shared/NavigationState.h"
#include "shared/ProgressMirror.h"
#include "shared/SessionClock.h"
#include "shared/SharedServices.h"

#include <algorithm>
#include <cctype>

using platform::Button;
using platform::Color;
using platform::Font;
using platform::Image;
using platform::Rect;

namespace {

// Components run from 0 to 1, so the red value 131 becomes about 0.514; the ".0" keeps the
// division from being done in integers, which would give 0.
const Color kTitleColor{131 / 255.0, 20 / 255.0, 0, 1};

// May return null, so each caller in this file tests the pointer before using it.
AudioPlayerController* audio() {
    return sharedServices().audioPlayer.get();
}

void playSettingsClick() {
    if (auto* player = audio())
        player->playAudioWithID(SoundId::Click);
}

// Decides whether the sound switch should touch the fish's idle sound. The state is compared as a
// plain integer, and 3 counts as idling as well as the named Idle value.
bool fishIdles() {
    auto state = jarScene().fishAnimState;
    return state == static_cast<std::int32_t>(FishAnim::Idle) || state == 3;
}

// Whether `host` is a host name, with a port if any, and nothing else.
bool isHostName(std::string_view host) {
    // A name of dot-separated labels of letters, digits and inner hyphens, then a port if
    // any: nothing that could carry a scheme, a user, a path or a query into the address.
    std::size_t colon = host.find(':');
    // Without a colon, `colon` is npos and substr takes the whole text, so one line serves hosts
    // with and without a port.
    std::string_view name = host.substr(0, colon);
    // 253 characters is the longest a DNS name may be in text form. A bare port such as ":8080"
    // has an empty name and is refused here.
    if (name.empty() || name.size() > 253)
        return false;
    std::size_t start = 0;
    // The test is `<=` so that a trailing dot is caught: in "ab." the second round starts at 3,
    // the size, and finds an empty label. For "a.b" the last label ends at 3, `start` becomes 4
    // and the loop ends.
    while (start <= name.size()) {
        std::size_t dot = std::min(name.find('.', start), name.size());
        std::string_view label = name.substr(start, dot - start);
        // DNS allows at most 63 characters in a label. The empty test must come first, since
        // front() and back() need at least one character.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can
        // be.
        for (char c : label)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                return false;
        start = dot + 1;
    }
    if (colon == std::string_view::npos)
        return true;
    std::string_view port = host.substr(colon + 1);
    // At most five digits keeps the sum below at 99999 or less, so the int cannot overflow. A
    // colon with nothing after it is refused too.
    if (port.empty() || port.size() > 5)
        return false;
    int number = 0;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        // Builds the number digit by digit: "443" gives 4, then 44, then 443.
        number = number * 10 + (c - '0');
    }
    // Five digits can still exceed the port range, so 70000 is refused here, as is 0.
    return number >= 1 && number <= 65535;
}

} // namespace

SettingsWindow::SettingsWindow() = default;

// The recogniser's callback holds a bare `this`, so it has to be taken off the button before the
// object goes.
SettingsWindow::~SettingsWindow() {
    destroy();
}

void SettingsWindow::declareOutlets(platform::OutletTable& table, DeviceLayout layout) {
    table.bind("optionWindowView", optionWindowView);
    table.bind("optionView", optionView);
    table.bind("resetGameView", resetGameView);
    table.bind("infoSettingView", infoSettingView);
    table.bind("aboutUsView", aboutUsView);
    table.bind("aboutScroll", aboutScroll);
    table.bind("optionCloseBtn", optionCloseBtn);
    table.bind("resetGameBtn", resetGameBtn);
    table.bind("infoBtn", infoBtn);
    table.bind("aboutUsBtn", aboutUsBtn);
    table.bind("resetGameBackBtn", resetGameBackBtn);
    table.bind("infoBackBtn", infoBackBtn);
    table.bind("aboutUsBackBtn", aboutUsBackBtn);
    table.bind("infoYesBtn", infoYesBtn);
    table.bind("infoNoBtn", infoNoBtn);
    table.bind("eulaBtn", eulaBtn);
    table.bind("privacyBtn", privacyBtn);
    table.bind("termsBtn", termsBtn);
    table.bind("musicSegYesBtn", musicSegYesBtn);
    table.bind("musicSegNoBtn", musicSegNoBtn);
    table.bind("soundSegYesBtn", soundSegYesBtn);
    table.bind("soundSegNoBtn", soundSegNoBtn);
    table.bind("iCloudSegYesBtn", iCloudSegYesBtn);
    table.bind("iCloudSegNoBtn", iCloudSegNoBtn);
    table.bind("agreementNote", agreementNote);
    table.bind("about_game", about_game);
    table.bind("about_developer", about_developer);
    bool tablet = layout == DeviceLayout::Tablet;
    table.bind(tablet ? "creditsLbl" : "credit", creditsTitle);
    table.bind(tablet ? "creditsNameLbl" : "credit_names", creditsNames);
    table.bind(tablet ? "SpclThnksLbl" : "special_thanks", thanksTitle);
    table.bind(tablet ? "SpclThnksNameLbl" : "special_thanks_names", thanksNames);

    // The stored handler copies `this` and the method pointer, so it must not run once the window
    // object is gone. The reference to `table` is used only while this function runs.
    auto act = [&table, this](const char* name, void (SettingsWindow::*step)()) {
        table.action(name, [this, step](Button&) { (this->*step)(); });
    };
    act("optionWindowCloseTapped", &SettingsWindow::optionWindowCloseTapped);
    act("resetGameBtnTapped", &SettingsWindow::resetGameBtnTapped);
    act("infoBtnTapped", &SettingsWindow::infoBtnTapped);
    act("aboutUsBtnTapped", &SettingsWindow::aboutUsBtnTapped);
    act("resetGameBackBtnTapped", &SettingsWindow::resetGameBackBtnTapped);
    act("infoBackBtnTapped", &SettingsWindow::infoBackBtnTapped);
    act("infoNoBtnTapped", &SettingsWindow::infoNoBtnTapped);
    act("aboutUsBackBtnTapped", &SettingsWindow::aboutUsBackBtnTapped);
    act("infoYesBtnTapped", &SettingsWindow::infoYesBtnTapped);
    act("eulaBtnTapped", &SettingsWindow::eulaBtnTapped);
    act("privacyBtnTapped", &SettingsWindow::privacyBtnTapped);
    act("termsBtnTapped", &SettingsWindow::termsBtnTapped);
    act("musicSegYesBtnTapped", &SettingsWindow::musicSegYesBtnTapped);
    act("musicSegNoBtnTapped", &SettingsWindow::musicSegNoBtnTapped);
    act("soundSegYesBtnTapped", &SettingsWindow::soundSegYesBtnTapped);
    act("soundSegNoBtnTapped", &SettingsWindow::soundSegNoBtnTapped);
    act("iCloudSegYesBtnTapped", &SettingsWindow::iCloudSegYesBtnTapped);
    act("iCloudSegNoBtnTapped", &SettingsWindow::iCloudSegNoBtnTapped);
}

// Safe to call with outlets missing, since each one is tested before use. A repeated call replaces
// the context but keeps the recogniser already attached.
void SettingsWindow::setUp(Context c) {
    context = std::move(c);
    if (optionWindowView)
        optionWindowView->removeFromSuperview();
    // One recogniser for the screen's life: attached at every opening, one hold would run
    // one reset per opening so far.
    if (infoYesBtn && !resetPress) {
        resetPress = platform::LongPressRecognizer::make(
            kResetPressSeconds,
            [this](platform::GestureRecognizer& recognizer) { longPressOnResetYes(recognizer); });
        infoYesBtn->addGestureRecognizer(resetPress);
    }
    // The window opens with a score of texts in one frame: they are made over the home
    // screen's frames before, as it will show them, and its pictures decoded meanwhile.
    if (optionWindowView && optionView) {
        // Fonts and switch pictures are set before DrawAhead is asked, so that what is prepared
        // matches what the opened window shows.
        styleTexts();
        if (musicSegYesBtn && musicSegNoBtn)
            setSwitch(*musicSegYesBtn, *musicSegNoBtn, audioSwitches().musicEnabled);
        if (soundSegYesBtn && soundSegNoBtn)
            setSwitch(*soundSegYesBtn, *soundSegNoBtn, audioSwitches().soundEnabled);
        // The window opens on its main page: its pages and their long texts wait for a tap.
        for (const auto& child : optionWindowView->subviews())
            if (child != resetGameView && child != aboutUsView && child != infoSettingView &&
                child != aboutScroll)
                platform::DrawAhead::ask(child.get());
    }
}

// Tests only the window and the home view. The pages and buttons must be bound as well, because
// initializeSettingView uses them without a test.
void SettingsWindow::optionBtnTapped() {
    if (!optionWindowView || !context.homeView)
        return;
    navigationState().gameState = GameState::SettingsOpen;
    context.homeView->addSubview(optionWindowView);
    initializeSettingView();
    playSettingsClick();
}

// Runs at every opening and brings back the main page, whichever page was showing when the window
// was last closed.
void SettingsWindow::initializeSettingView() {
    optionView->setHidden(false);
    // All three pages share one frame. The tall phone's is the other phones' frame moved 44 points
    // right, from 80 to 124.
    Rect page = pad()                                       ? Rect::make(280, 44, 460, 690)
                : context.layout == DeviceLayout::TallPhone ? Rect::make(124, 20, 320, 300)
                                                            : Rect::make(80, 20, 320, 300);
    resetGameView->setFrame(page);
    optionWindowView->addSubview(resetGameView);
    resetGameView->setHidden(true);
    aboutUsView->setFrame(page);
    optionWindowView->addSubview(aboutUsView);
    aboutUsView->setHidden(true);
    // The content is taller than the frame, which gives the scrolling: 870 in 500 on the tablet
    // leaves 370 points of travel, and 600 in 256 on phones leaves 344. It is never wider than the
    // frame, so nothing scrolls sideways.
    aboutScroll->setFrame(pad() ? Rect::make(20, 80, 436, 500) : Rect::make(0, 0, 300, 256));
    aboutUsView->addSubview(aboutScroll);
    aboutScroll->setContentSize(pad() ? platform::Size{430, 870} : platform::Size{300, 600});
    // Hidden apart from its page; showPage reveals it when the about page is first asked for.
    aboutScroll->setHidden(true);
    infoSettingView->setFrame(page);
    optionWindowView->addSubview(infoSettingView);
    infoSettingView->setHidden(true);
    // The pages have just been added on top, so the close button has to be raised again to stay
    // visible and tappable over them.
    optionWindowView->bringSubviewToFront(optionCloseBtn.get());
    styleTexts();

    // Exclusive touch keeps two fingers from pressing two of these buttons at once, such as both
    // halves of a switch or a page button and the close button.
    for (auto* button :
         {resetGameBtn.get(), aboutUsBtn.get(), infoBtn.get(), infoYesBtn.get(), infoNoBtn.get(),
          eulaBtn.get(), privacyBtn.get(), termsBtn.get(), musicSegYesBtn.get(),
          musicSegNoBtn.get(), soundSegYesBtn.get(), soundSegNoBtn.get(), iCloudSegYesBtn.get(),
          iCloudSegNoBtn.get(), resetGameBackBtn.get(), infoBackBtn.get(), aboutUsBackBtn.get(),
          optionCloseBtn.get()})
        button->exclusiveTouch = true;

    // The pictures are set from the shared switches at each opening, so they follow a change made
    // elsewhere in the meantime.
    setSwitch(*musicSegYesBtn, *musicSegNoBtn, audioSwitches().musicEnabled);
    setSwitch(*soundSegYesBtn, *soundSegNoBtn, audioSwitches().soundEnabled);
}

// Called from setUp as well as at each opening, so it skips outlets that are not bound. Sizes
// depend on the layout, which means the context must be set first.
void SettingsWindow::styleTexts() {
    Font buttonFont = Font::named("Cheri Liney", pad() ? 25 : 15);
    for (auto* button : {resetGameBtn.get(), aboutUsBtn.get(), infoBtn.get(), infoYesBtn.get(),
                         infoNoBtn.get(), eulaBtn.get(), privacyBtn.get(), termsBtn.get()}) {
        if (!button)
            continue;
        button->titleLabel().font = buttonFont;
        button->setTitleColor(kTitleColor);
    }
    Font textFont = Font::named("The Great Escape", pad() ? 21 : 14);
    for (auto* label : {agreementNote.get(), about_game.get(), about_developer.get(),
                        creditsNames.get(), thanksNames.get()})
        if (label)
            label->font = textFont;
    Font titleFont = Font::named("Cheri Liney", pad() ? 23 : 16);
    for (auto* label : {creditsTitle.get(), thanksTitle.get()})
        if (label)
            label->font = titleFont;
}

// Puts the game state back to Title, undoing what optionBtnTapped set. The page left open needs no
// care here, as the next opening resets it.
void SettingsWindow::optionWindowCloseTapped() {
    navigationState().gameState = GameState::Title;
    if (optionWindowView)
        optionWindowView->removeFromSuperview();
    playSettingsClick();
}

// `page` must be one of the four views listed; any other pointer, null included, would hide them
// all. The close button is not in the list and so stays up on every page.
void SettingsWindow::showPage(platform::View* page) {
    for (auto* view :
         {optionView.get(), resetGameView.get(), aboutUsView.get(), infoSettingView.get()})
        view->setHidden(view != page);
    // Once revealed, the scroll view can stay so: it is a child of the about page and disappears
    // with it.
    if (page == aboutUsView.get())
        aboutScroll->setHidden(false);
}

void SettingsWindow::resetGameBtnTapped() {
    showPage(resetGameView.get());
    playSettingsClick();
}

void SettingsWindow::infoBtnTapped() {
    showPage(infoSettingView.get());
    playSettingsClick();
}

void SettingsWindow::aboutUsBtnTapped() {
    showPage(aboutUsView.get());
    playSettingsClick();
}

void SettingsWindow::resetGameBackBtnTapped() {
    showPage(optionView.get());
    playSettingsClick();
}

void SettingsWindow::infoBackBtnTapped() {
    showPage(optionView.get());
    playSettingsClick();
}

// Declining works just like the info page's back button: it returns to the main page and touches
// no progress.
void SettingsWindow::infoNoBtnTapped() {
    showPage(optionView.get());
    playSettingsClick();
}

void SettingsWindow::aboutUsBackBtnTapped() {
    showPage(optionView.get());
    playSettingsClick();
}

void SettingsWindow::infoYesBtnTapped() {
    // Only a press held for the full three seconds resets; a tap is just a click.
    playSettingsClick();
}

// `path` must begin with a slash, because it is joined straight onto the host. `what` is the
// document's name as it appears in the log messages.
void SettingsWindow::openLegalPage(const char* path, const char* what) {
    const char* key = platform::Settings::kLegalHost;
    auto host = platform::Settings::get(key);
    if (!host || host->empty()) {
        // The first argument includes `what`, so each of the three documents gets its own message
        // rather than sharing one.
        platform::Log::once(std::string("legal page ") + what,
                            std::string("The ") + what + " cannot be opened: the setting " + key +
                                " is not set");
        return;
    }
    if (!isHostName(*host)) {
        // The rejected host is part of the key, so changing the setting to another malformed value
        // is logged anew. The \x1f separator keeps the two parts of the key apart.
        platform::Log::once(std::string("legal host ") + what + '\x1f' + *host,
                            std::string("The ") + what + " cannot be opened: the setting " + key +
                                " is not a host name (give the host alone, such as "
                                "legal.example.com, with no scheme or path)");
        return;
    }
    // The browser service opens https addresses only and refuses (and logs) any other.
    platform::Browser::open("https://" + *host + path);
}

void SettingsWindow::eulaBtnTapped() {
    playSettingsClick();
    openLegalPage("/legalapp/mobileeula/US/en/OTHER/", "licence agreement");
}

void SettingsWindow::privacyBtnTapped() {
    playSettingsClick();
    openLegalPage("/legalapp/WEBPRIVACY/US/en/PC/", "privacy policy");
}

void SettingsWindow::termsBtnTapped() {
    playSettingsClick();
    openLegalPage("/legalapp/WEBTERMS/US/en/PC/", "terms of service");
}

// Picture 2 is the selected look and picture 1 the plain one: on gives "ON Button 2" with "Off
// Button 1", and off gives "ON Button 1" with "Off Button 2". It changes only the two buttons; the
// caller stores the setting itself.
void SettingsWindow::setSwitch(Button& yes, Button& no, bool on) {
    std::string suffix = pad() ? "@2x.png" : ".png";
    auto yesImage = Image::named(std::string("ON Button ") + (on ? "2" : "1") + suffix);
    auto noImage = Image::named(std::string("Off Button ") + (on ? "1" : "2") + suffix);
    // The tablet's buttons carry the picture as their image, the phones' as their background.
    if (pad()) {
        yes.setImage(yesImage);
        no.setImage(noImage);
    } else {
        yes.setBackgroundImage(yesImage);
        no.setBackgroundImage(noImage);
    }
    // The selected half is inert: tapping "on" twice does not restart the music.
    yes.userInteractionEnabled = !on;
    // Exactly one half takes touches at any time, so every tap that arrives is a real change of
    // the switch.
    no.userInteractionEnabled = on;
}

// The shared switch is set before the player is called, so a player that consults it already finds
// music allowed.
void SettingsWindow::musicSegYesBtnTapped() {
    setSwitch(*musicSegYesBtn, *musicSegNoBtn, true);
    audioSwitches().musicEnabled = true;
    if (auto* player = audio())
        player->playAudioWithID(SoundId::BackgroundMusic);
    playSettingsClick();
}

void SettingsWindow::musicSegNoBtnTapped() {
    setSwitch(*musicSegYesBtn, *musicSegNoBtn, false);
    audioSwitches().musicEnabled = false;
    // Clearing the switch is not relied on to silence a track already playing; it is stopped by
    // name.
    if (auto* player = audio())
        player->stopAudioWithID(SoundId::BackgroundMusic);
    playSettingsClick();
}

// Besides the click, the one sound started here is the fish's idle sound, and only if the fish is
// idling now. In another state there is nothing to resume.
void SettingsWindow::soundSegYesBtnTapped() {
    setSwitch(*soundSegYesBtn, *soundSegNoBtn, true);
    audioSwitches().soundEnabled = true;
    if (fishIdles())
        if (auto* player = audio())
            player->playAudioWithID(SoundId::FishIdle);
    playSettingsClick();
}

void SettingsWindow::soundSegNoBtnTapped() {
    setSwitch(*soundSegYesBtn, *soundSegNoBtn, false);
    audioSwitches().soundEnabled = false;
    if (fishIdles())
        if (auto* player = audio())
            player->stopAudioWithID(SoundId::FishIdle);
    // Effects are off now, so the player drops this click.
    playSettingsClick();
}

// Only the pictures and `cloudOn` change; the position lasts as long as this object.
void SettingsWindow::iCloudSegYesBtnTapped() {
    cloudOn = true;
    setSwitch(*iCloudSegYesBtn, *iCloudSegNoBtn, true);
    playSettingsClick();
}

void SettingsWindow::iCloudSegNoBtnTapped() {
    cloudOn = false;
    setSwitch(*iCloudSegYesBtn, *iCloudSegNoBtn, false);
    playSettingsClick();
}

// A recogniser may report further states as the finger moves or lifts. Acting on Began alone gives
// one reset per hold, while the finger is still down.
void SettingsWindow::longPressOnResetYes(platform::GestureRecognizer& recognizer) {
    if (recognizer.state() == platform::GestureState::Began)
        resetProgress();
}

void SettingsWindow::resetProgress() {
    // All or nothing: the default progress and a mark of the reset land in one write, and
    // the pack files (and on phones the achievements) follow; a kill in between is finished
    // at the next launch.
    if (!ProgressReset::run(!pad()))
        return;
    // Nothing in memory or on the screen is touched until the reset on disk has succeeded. The old
    // slots go before the new room is built, so the two sets never overlap.
    if (context.clearRoom)
        context.clearRoom();
    promoPopupOptOut() = false;
    // The reward pack's unlock went with the file; the room must not open it from memory.
    progressMirror().rewardPackUnlocked = false;
    // The rebuild comes last, after the flags above are cleared, so the new room is built from the
    // reset state.
    if (context.createRoomView)
        context.createRoomView();
    platform::Log::write("Progress reset: every pack, star and shell starts over");
}

// May run more than once, as it does when called before the destructor: the second time there is
// no recogniser left to remove. With `resetPress` empty, a later setUp would attach a new one.
void SettingsWindow::destroy() {
    if (infoYesBtn && resetPress)
        infoYesBtn->removeGestureRecognizer(resetPress.get());
    resetPress.reset();
    if (optionWindowView)
        optionWindowView->removeFromSuperview();
}
