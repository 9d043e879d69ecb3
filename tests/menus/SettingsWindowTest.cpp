// The settings window: its pages, sizes and switch images in every layout, the switches
// and the sound player, the legal pages through the browser service, and the progress
// reset held on the info page's Yes button, read back from the files.
#include "HomeStage.h"

#include "app/AchievementManager.h"
#include "app/AudioPlayerController.h"
#include "app/ProgressStore.h"
#include "menus/SettingsWindow.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/Image.h"
#include "platform/media/SoundEngine.h"
#include "platform/services/Browser.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shared/AudioSwitches.h"
#include "shared/JarScene.h"
#include "shared/MachinePhases.h"
#include "shared/ProgressMirror.h"
#include "shared/SessionClock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using platform::Rect;

namespace {

// These tests work the settings window through taps in the stage's window and check the result at
// several depths: the views, the sound requests, the browser calls, the shared state in memory and
// the files on disk. The window is one container with a main page and three sub-pages, of which
// one is visible at a time, and it joins the home view when the options button is tapped. Switch
// taps write the shared audio switches and the player follows, while the reset hangs on a
// three-second hold and rewrites the files, the mirror and the pack room. Sound requests, opened
// pages and log messages pile up, so a test clears them or notes their number before the step it
// judges.
struct SettingsLayout {
    const char* name;
    platform::Screen screen;
    Rect page;
    Rect scroll;
    double buttonFont;
};

// The page frame is in the window container's coordinates and the scroll frame in those of the
// about page it lies in. The two phones differ in the page's x alone, 80 against 124. On phones
// the scroll ends at 256 of the page's 300 points, and on the tablet at 580 of 690, which leaves a
// strip for the Back button.
const SettingsLayout kLayouts[] = {{"tablet", platform::Screen::tablet(),
                                    Rect::make(280, 44, 460, 690), Rect::make(20, 80, 436, 500),
                                    25},
                                   {"phone", platform::Screen::phone(),
                                    Rect::make(80, 20, 320, 300), Rect::make(0, 0, 300, 256), 15},
                                   {"tallphone", platform::Screen::tallPhone(),
                                    Rect::make(124, 20, 320, 300), Rect::make(0, 0, 300, 256), 15}};

bool isTablet(const SettingsLayout& layout) {
    // The name is a C string, so it is turned into a std::string first; comparing the two pointers
    // would not compare the text.
    return std::string(layout.name) == "tablet";
}

// The image a switch half shows: the tablet sets the image, phones the background.
std::string shown(const platform::Button& half, bool pad) {
    // The Normal state is asked for in both cases, because a half shows whether it is chosen by a
    // change of its picture there. A half with no picture gives an empty name, so a check fails
    // with a readable difference instead of reading through null.
    auto image = pad ? half.image(platform::ControlState::Normal)
                     : half.backgroundImage(platform::ControlState::Normal);
    return image ? image->name() : "";
}

// The list is returned by value: it holds the requests up to this moment and does not grow with
// later taps.
std::vector<platform::SoundRequest> requests() {
    return sharedServices().audioPlayer->soundMgr->requests();
}

// Looks for one request that matches in both the action and the effect, wherever it stands in the
// list. The order and the number of repeats are not checked.
bool requested(platform::SoundAction action, int effect) {
    for (const auto& r : requests())
        if (r.action == action && r.effect == effect)
            return true;
    return false;
}

void clearRequests() {
    sharedServices().audioPlayer->soundMgr->clearRequests();
}

// Progress of a player who has got somewhere: stars in two packs, shells, pack 2 bought,
// the reward pack won.
void writeProgress() {
    // Five levels at 6 half stars give each of the two packs 30, the number the reset test looks
    // for before it wipes them.
    for (int pack : {0, 1}) {
        auto root = ProgressStore::defaultPackFile();
        for (int level = 1; level <= 5; ++level)
            root.set(ProgressStore::levelKey(level), 6);
        ASSERT_TRUE(ProgressStore::writePackFile(pack, root));
    }
    // The file is loaded and then changed entry by entry, so whatever else it holds stays as it
    // was.
    auto root = ProgressStore::loadProgressFile();
    root.set("shell", platform::Value::dictionary().set("Count", 740));
    root.set("pack2Unlocked", platform::Value::dictionary().set("Lock", 1));
    root.set("rewardPack", platform::Value::dictionary().set("LockFlag", 1));
    ASSERT_TRUE(ProgressStore::writeProgressFile(root));
}

// Reads the file itself and not what the store or the mirror hold, so a reset that changed memory
// alone would be noticed. A file that cannot be read gives an empty value, on which the fallbacks
// passed to intValue show.
platform::Value readProgressFile() {
    auto read = platform::PropertyList::readFile(ProgressStore::progressFilePath());
    return read ? *read : platform::Value();
}

// The info page is reached in three taps from the title, each button lying on the page that the
// tap before it has shown. It expects the window to be closed.
void openInfoPage(HomeStage& stage) {
    auto& home = stage.home();
    auto& window = home.settingsWindow();
    stage.tap(*home.optionBtn);
    stage.tap(*window.resetGameBtn);
    stage.tap(*window.infoBtn);
}

} // namespace

TEST(SettingsWindow, OpensOverTheTitleWithItsPagesSizedAndStyledForTheLayout) {
    for (const auto& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        HomeStage stage(layout.screen);
        auto& home = stage.home();
        auto& window = home.settingsWindow();
        bool pad = isTablet(layout);
        EXPECT_EQ(window.optionWindowView->superview(), nullptr) << "closed until opened";
        stage.tap(*home.optionBtn);
        EXPECT_EQ(navigationState().gameState, GameState::SettingsOpen);
        // Opening the window means adding its container to the home view, and closing takes it out
        // again, so the superview tells the two apart.
        EXPECT_EQ(window.optionWindowView->superview(), &home);
        for (auto* page :
             {window.resetGameView.get(), window.aboutUsView.get(), window.infoSettingView.get()}) {
            EXPECT_EQ(page->frame(), layout.page);
            EXPECT_EQ(page->superview(), window.optionWindowView.get());
            EXPECT_TRUE(page->isHidden());
        }
        EXPECT_FALSE(window.optionView->isHidden());
        EXPECT_EQ(window.aboutScroll->frame(), layout.scroll);
        EXPECT_EQ(window.aboutScroll->superview(), window.aboutUsView.get());
        EXPECT_EQ(window.aboutScroll->contentSize(),
                  (pad ? platform::Size{430, 870} : platform::Size{300, 600}));
        // Every line of the credits can be scrolled to, and Back lies below them.
        for (const auto& line : window.aboutScroll->subviews())
            EXPECT_LE(line->frame().maxY(), window.aboutScroll->contentSize().height);
        EXPECT_LE(window.aboutScroll->frame().maxY(), window.aboutUsBackBtn->frame().minY());
        // The last subview lies in front of its siblings, so the close button stays reachable
        // whichever page is showing.
        EXPECT_EQ(window.optionWindowView->subviews().back().get(), window.optionCloseBtn.get());
        EXPECT_EQ(window.termsBtn->titleLabel().font.size, layout.buttonFont);
        EXPECT_EQ(window.infoYesBtn->titleLabel().font.family, "Cheri Liney");
        EXPECT_EQ(window.agreementNote->font.size, pad ? 21 : 14);
        EXPECT_EQ(window.creditsTitle->font.size, pad ? 23 : 16);
        EXPECT_TRUE(window.musicSegNoBtn->exclusiveTouch);
        // Both sounds start on: the "on" halves show the chosen image and are inert.
        std::string suffix = pad ? "@2x.png" : ".png";
        // Picture 2 of a half is the chosen look and picture 1 the other one, so with the music on
        // the pair reads "ON Button 2" and "Off Button 1".
        EXPECT_EQ(shown(*window.musicSegYesBtn, pad), "ON Button 2" + suffix);
        EXPECT_EQ(shown(*window.musicSegNoBtn, pad), "Off Button 1" + suffix);
        EXPECT_FALSE(window.soundSegYesBtn->userInteractionEnabled);
        EXPECT_TRUE(window.soundSegNoBtn->userInteractionEnabled);

        // The pages switch by hiding and showing.
        struct Step {
            platform::Button* button;
            platform::View* shows;
        };
        // The steps form one chain and cannot be reordered: a button must lie on the page shown by
        // the step before. The info page is reached from the reset page, and its No button leads
        // back to the main page, not to the reset page.
        for (Step step : {Step{window.resetGameBtn.get(), window.resetGameView.get()},
                          Step{window.infoBtn.get(), window.infoSettingView.get()},
                          Step{window.infoNoBtn.get(), window.optionView.get()},
                          Step{window.aboutUsBtn.get(), window.aboutUsView.get()},
                          Step{window.aboutUsBackBtn.get(), window.optionView.get()},
                          Step{window.resetGameBtn.get(), window.resetGameView.get()},
                          Step{window.resetGameBackBtn.get(), window.optionView.get()}}) {
            ASSERT_FALSE(step.button->superview()->isHidden()) << "tapped on its shown page";
            stage.tap(*step.button);
            // The expectation holds for all four pages at once: the one the step shows must be
            // visible and the other three hidden.
            for (auto* page : {window.optionView.get(), window.resetGameView.get(),
                               window.infoSettingView.get(), window.aboutUsView.get()})
                EXPECT_EQ(page->isHidden(), page != step.shows);
        }
        // The window is closed while the about page is showing, so that the next opening has
        // something to put back.
        stage.tap(*window.aboutUsBtn);
        EXPECT_FALSE(window.aboutScroll->isHidden());
        stage.tap(*window.optionCloseBtn);
        EXPECT_EQ(navigationState().gameState, GameState::Title);
        EXPECT_EQ(window.optionWindowView->superview(), nullptr);
        stage.tap(*home.optionBtn);
        EXPECT_FALSE(window.optionView->isHidden()) << "the next opening shows the main page";
        EXPECT_TRUE(window.aboutUsView->isHidden());
    }
}

TEST(SettingsWindow, TheSwitchesSetTheSoundAndThePlayerFollowsAtOnce) {
    HomeStage stage(platform::Screen::phone());
    auto& home = stage.home();
    auto& window = home.settingsWindow();
    stage.tap(*home.optionBtn);
    using platform::SoundAction;
    int fish = static_cast<int>(SoundId::FishIdle);
    int click = static_cast<int>(SoundId::Click);

    // Opening the window has already left requests of its own behind; without this they could be
    // taken for the effect of the switch.
    clearRequests();
    stage.tap(*window.musicSegNoBtn);
    EXPECT_FALSE(audioSwitches().musicEnabled);
    bool stopped = false;
    for (const auto& r : requests())
        stopped = stopped || r.action == SoundAction::StopMusic;
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(sharedServices().audioPlayer->isPlaying(SoundId::BackgroundMusic));
    EXPECT_EQ(shown(*window.musicSegNoBtn, false), "Off Button 2.png");
    // The chosen half stops taking touches, which is why the second tap on it below yields no
    // request at all, not even a click.
    EXPECT_FALSE(window.musicSegNoBtn->userInteractionEnabled);
    clearRequests();
    stage.tap(*window.musicSegNoBtn);
    EXPECT_TRUE(requests().empty()) << "the selected half does not react";
    stage.tap(*window.musicSegYesBtn);
    EXPECT_TRUE(audioSwitches().musicEnabled);
    bool started = false;
    for (const auto& r : requests())
        started = started || r.action == SoundAction::PlayMusic;
    EXPECT_TRUE(started);
    clearRequests();
    stage.tap(*window.musicSegYesBtn);
    // The music already plays, and the chosen half is inert, so the track is not begun again from
    // the start.
    EXPECT_TRUE(requests().empty()) << "tapping on twice does not restart the music";

    // Sound effects: the idling fish's loop stops and starts with them.
    jarScene().fishAnimState = static_cast<std::int32_t>(FishAnim::Idle);
    // The fish is set to idle before the taps, since the switch looks at what it is doing at that
    // moment to decide whether its loop has to stop or start.
    clearRequests();
    stage.tap(*window.soundSegNoBtn);
    EXPECT_FALSE(audioSwitches().soundEnabled);
    EXPECT_TRUE(requested(SoundAction::StopEffect, fish));
    // The setting changes before the tap's own click is asked for: switching off is silent, while
    // switching on is already heard.
    EXPECT_FALSE(requested(SoundAction::PlayEffect, click)) << "effects are off now";
    clearRequests();
    stage.tap(*window.soundSegYesBtn);
    EXPECT_TRUE(audioSwitches().soundEnabled);
    EXPECT_TRUE(requested(SoundAction::PlayEffectLooped, fish));
    EXPECT_TRUE(requested(SoundAction::PlayEffect, click));
    // With the fish doing anything else, only the setting changes.
    jarScene().fishAnimState = static_cast<std::int32_t>(FishAnim::Happy);
    clearRequests();
    stage.tap(*window.soundSegNoBtn);
    EXPECT_FALSE(requested(SoundAction::StopEffect, fish));
    stage.tap(*window.soundSegYesBtn);
    // The list was not cleared between the two taps, so it covers both of them: neither may start
    // the loop while the fish is happy.
    EXPECT_FALSE(requested(SoundAction::PlayEffectLooped, fish));

    // The cloud switch changes its own images only.
    EXPECT_FALSE(window.cloudSwitchOn());
    stage.tap(*window.iCloudSegYesBtn);
    EXPECT_TRUE(window.cloudSwitchOn());
    // The cloud half is told by its picture and by the window's own flag; the two audio switches
    // must come through untouched.
    EXPECT_EQ(shown(*window.iCloudSegYesBtn, false), "ON Button 2.png");
    EXPECT_TRUE(audioSwitches().soundEnabled);
    EXPECT_TRUE(audioSwitches().musicEnabled);

    // Reopened, the switches show the current settings.
    stage.tap(*window.soundSegNoBtn);
    // The sound was on, so the tap before this leaves it off. The new opening has to show that
    // from the current settings, and the cloud half has to keep its choice as well.
    stage.tap(*window.optionCloseBtn);
    stage.tap(*home.optionBtn);
    EXPECT_EQ(shown(*window.soundSegNoBtn, false), "Off Button 2.png");
    EXPECT_EQ(shown(*window.soundSegYesBtn, false), "ON Button 1.png");
    EXPECT_EQ(shown(*window.iCloudSegYesBtn, false), "ON Button 2.png");
}

TEST(SettingsWindow, TheLegalButtonsOpenTheirFixedPathsOnTheLegalHostOverHttps) {
    using platform::Settings;
    HomeStage stage;
    auto& home = stage.home();
    auto& window = home.settingsWindow();
    stage.tap(*home.optionBtn);
    // The host is set when the window is already open, so it has to be looked up at the tap and
    // not when the window is built.
    Settings::overrideForTesting(Settings::kLegalHost, std::string("legal.example.test"));
    stage.tap(*window.eulaBtn);
    stage.tap(*window.privacyBtn);
    stage.tap(*window.termsBtn);
    EXPECT_EQ(
        platform::Browser::opened(),
        (std::vector<std::string>{"https://legal.example.test/legalapp/mobileeula/US/en/OTHER/",
                                  "https://legal.example.test/legalapp/WEBPRIVACY/US/en/PC/",
                                  "https://legal.example.test/legalapp/WEBTERMS/US/en/PC/"}));
    EXPECT_EQ(navigationState().gameState, GameState::SettingsOpen);

    // A host with its port is a host too.
    Settings::overrideForTesting(Settings::kLegalHost, std::string("legal.example.test:8443"));
    stage.tap(*window.termsBtn);
    // The opened pages add up over the test: three from the first host and one from this one.
    ASSERT_EQ(platform::Browser::opened().size(), 4u);
    EXPECT_EQ(platform::Browser::opened().back(),
              "https://legal.example.test:8443/legalapp/WEBTERMS/US/en/PC/");

    // Unset, or anything but a host, opens nothing and says why once per page.
    struct Refused {
        std::optional<std::string> host;
        const char* said;
    };
    // Each row breaks the form of a host, with or without a port, in its own way: a scheme, a
    // path, a user part, a space, an empty label, a leading hyphen, an empty port, a port above
    // 65535, a letter in the port and a query. The unset host comes first because it has a message
    // of its own.
    const Refused refused[] = {
        {std::nullopt, "legal.host is not set"},
        {"https://legal.example.test", "legal.host is not a host name"},
        {"legal.example.test/terms", "legal.host is not a host name"},
        {"user@legal.example.test", "legal.host is not a host name"},
        {"legal.example.test --new-window", "legal.host is not a host name"},
        {"legal..example.test", "legal.host is not a host name"},
        {"-legal.example.test", "legal.host is not a host name"},
        {"legal.example.test:", "legal.host is not a host name"},
        {"legal.example.test:99999", "legal.host is not a host name"},
        {"legal.example.test:80a", "legal.host is not a host name"},
        {"legal.example.test?x=1", "legal.host is not a host name"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.host.value_or("(not set)"));
        Settings::overrideForTesting(Settings::kLegalHost, r.host);
        // Messages said once stay silent afterwards, so without this the rows after the first
        // would find nothing in their log.
        platform::Log::resetOnce();
        platform::Log::Capture log;
        std::size_t opened = platform::Browser::opened().size();
        stage.tap(*window.termsBtn);
        stage.tap(*window.termsBtn);
        stage.tap(*window.eulaBtn);
        // Three taps on a refused host must leave the list as long as it was. They give two
        // messages, since the second tap on the terms repeats a page already reported and the
        // licence is a page of its own.
        EXPECT_EQ(platform::Browser::opened().size(), opened);
        EXPECT_EQ(log.count(r.said), 2u) << "once for the terms, once for the licence";
        EXPECT_EQ(log.count("The terms of service cannot be opened"), 1u);
    }
    Settings::reload();
}

TEST(SettingsWindow, HoldingYesForThreeSecondsResetsTheProgressAndRebuildsThePackRoom) {
    for (const auto& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        bool pad = isTablet(layout);
        // The progress is written by the stage's setup callback, so that the start-up finds it on
        // disk. The mirror's reward flag, checked below, shows that it was loaded.
        HomeStage stage(layout.screen, true, [](testsupport::TestHost&) { writeProgress(); });
        auto& home = stage.home();
        auto& window = home.settingsWindow();
        ASSERT_TRUE(progressMirror().rewardPackUnlocked);
        auto& manager = *sharedServices().achievementManager;
        // Gives achievement 5 the status 3, a mark that can be looked for again after the reset.
        manager.setCompleteStatus(3, 5);
        promoPopupOptOut() = true;
        // The entry "pack2Unlocked" opens the pack with index 1, since the entries count from 1
        // and the room from 0.
        ASSERT_TRUE(home.packRoom().packOpen(1));
        EXPECT_EQ(home.packRoom().roomStarsCount(1), 30);

        int shells = readProgressFile()["shell"]["Count"].intValue();
        // The start-up adds the gift of 500 to the 740 written before, so 1240 is the balance that
        // must survive the short press.
        EXPECT_EQ(shells, 740 + 500) << "with the holiday poster's gift";
        openInfoPage(stage);
        ASSERT_FALSE(window.infoSettingView->isHidden());
        // A press let go after one second only clicks.
        stage.host.tap(testsupport::TestHost::centerInWindow(*window.infoYesBtn), 1.0);
        EXPECT_EQ(readProgressFile()["shell"]["Count"].intValue(), shells);
        EXPECT_TRUE(fs::exists(ProgressStore::packFilePath(1)));
        EXPECT_TRUE(progressMirror().rewardPackUnlocked);

        // Held: the reset runs at the three-second mark, the finger still down.
        platform::Log::Capture log;
        auto& w = *stage.app->window;
        int finger = stage.host.newFinger();
        w.touchDown(finger, testsupport::TestHost::centerInWindow(*window.infoYesBtn));
        // At 2.9 seconds nothing may have changed. The next 0.2 bring the hold to 3.1 and past the
        // mark, so the reset is pinned between the two without resting on the exact frame.
        stage.host.advance(2.9);
        EXPECT_EQ(readProgressFile()["shell"]["Count"].intValue(), shells);
        stage.host.advance(0.2);
        EXPECT_EQ(log.count("Progress reset"), 1u);
        // The finger is lifted after the reset has run; the release must not undo it or lead away
        // from the page, as the last checks show.
        w.touchUp(finger, testsupport::TestHost::centerInWindow(*window.infoYesBtn));
        stage.host.advance(0.1);

        // The files, read back on their own.
        auto root = readProgressFile();
        auto defaults = ProgressStore::defaultProgressFile();
        // The fallback of -1 tells an entry that is missing from one that holds 0: the reset has
        // to write the zero, not just drop the entry.
        EXPECT_EQ(root["shell"]["Count"].intValue(-1), 0);
        EXPECT_EQ(root["pack2Unlocked"]["Lock"].intValue(-1), 0);
        EXPECT_EQ(root["rewardPack"]["LockFlag"].intValue(-1), 0);
        // The holiday gift stays given, as its user-defaults mark does; the reset's own
        // mark is gone with its end.
        EXPECT_EQ(root[ProgressStore::kHolidayGiftEntry]["done"].intValue(), 1);
        // The default file has no mark for the gift, so it is added to the expected value first.
        // The comparison of the whole files then also catches any other entry left over from
        // before.
        defaults.set(ProgressStore::kHolidayGiftEntry,
                     platform::Value::dictionary().set("done", 1));
        EXPECT_EQ(root, defaults);
        for (int pack = 0; pack < 6; ++pack) {
            auto read = platform::PropertyList::readFile(ProgressStore::packFilePath(pack));
            // A pack without a file counts as reset just as one with the default contents does, so
            // both outcomes are accepted.
            EXPECT_TRUE(!read || *read == ProgressStore::defaultPackFile()) << "pack " << pack;
        }
        // Memory follows the files.
        EXPECT_FALSE(progressMirror().rewardPackUnlocked);
        EXPECT_EQ(progressMirror().shellBalance, 0);
        // The opt-out was set to true before the hold, so false here means that the reset cleared
        // it.
        EXPECT_FALSE(promoPopupOptOut());
        // Only phones start their achievements over.
        auto record = manager.getAllDataForAchievement(5);
        ASSERT_TRUE(record);
        // The status set before is still 3 on the tablet and something else on the phones; one
        // comparison with the layout flag covers both.
        EXPECT_EQ(record->completeStatus == 3, pad);
        // The rebuilt room: no stars, packs 2 to 4 locked.
        EXPECT_EQ(home.packRoom().roomStarsCount(1), 0);
        EXPECT_EQ(home.totalPackStars->text, "Total Collected: 0");
        for (int pack = 1; pack <= 3; ++pack) {
            // The buttons are asked for again after the reset, because the room has been rebuilt
            // and pointers taken earlier may no longer be valid.
            ASSERT_NE(home.packRoom().packButton(pack), nullptr);
            EXPECT_EQ(home.packRoom().packButton(pack)->currentImage()->name(),
                      "LockPackBtn" + std::to_string(pack + 1) + "@2x.png");
        }
        // An exact count, so that views of the old room left in the scroll view would show: the
        // tablet has 6 + 3 = 9 and the phones, without badges, 6.
        EXPECT_EQ(home.packScroll->subviews().size(), pad ? 9u : 6u) << "six packs, three badges";
        // The window stays open on the same page.
        EXPECT_FALSE(window.infoSettingView->isHidden());
        EXPECT_EQ(navigationState().gameState, GameState::SettingsOpen);
    }
}

TEST(SettingsWindow, OneHoldResetsOnceHoweverOftenTheWindowWasOpened) {
    HomeStage stage;
    auto& home = stage.home();
    auto& window = home.settingsWindow();
    // Three openings here and a fourth for the info page. If each opening added its own
    // recognizer, there would be four on the button and one hold would run the reset four times.
    for (int opening = 0; opening < 3; ++opening) {
        stage.tap(*home.optionBtn);
        stage.tap(*window.optionCloseBtn);
    }
    openInfoPage(stage);
    EXPECT_EQ(window.infoYesBtn->gestureRecognizers().size(), 1u);
    platform::Log::Capture log;
    // The hold lasts past the three seconds and is then let go, so a second run on release would
    // be counted too.
    stage.host.tap(testsupport::TestHost::centerInWindow(*window.infoYesBtn), 3.2);
    EXPECT_EQ(log.count("Progress reset"), 1u);
}

TEST(SettingsWindow, AResetWithNoFilesAtAllStillWritesTheDefaultProgress) {
    HomeStage stage(platform::Screen::phone());
    auto& window = stage.home().settingsWindow();
    openInfoPage(stage);
    std::error_code ignored;
    // The files go after the window is open, so the reset meets an empty store. The error code
    // keeps a file that was not there from throwing.
    fs::remove(ProgressStore::progressFilePath(), ignored);
    for (int pack = 0; pack < 6; ++pack)
        fs::remove(ProgressStore::packFilePath(pack), ignored);
    stage.host.tap(testsupport::TestHost::centerInWindow(*window.infoYesBtn), 3.1);
    // The whole file must equal the defaults, this time without the gift's mark: it went with the
    // deleted file, and the reset does not bring it back.
    EXPECT_EQ(readProgressFile(), ProgressStore::defaultProgressFile());
}
