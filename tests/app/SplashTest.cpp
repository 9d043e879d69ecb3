// The root view controller: its set-up, the splash and logo sequence, the weekly reminder
// and the rotations.
#include "app/AchievementManager.h"
#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "app/ViewController.h"
#include "ostrana/core/OvPrivateSession.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/SoundEngine.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/services/LocalNotifications.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "shared/SharedRecords.h"
#include "support/IndependentPlist.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

using platform::Screen;

namespace {

// Counts over all requests the sound engine has logged, so the result is a running total and not
// the sounds since the last call. The audio player must exist, which means after a launch.
int effectsPlayed(SoundId sound) {
    const auto& requests = sharedServices().audioPlayer->soundMgr->requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const auto& r) {
        return r.action == platform::SoundAction::PlayEffect && r.effect == static_cast<int>(sound);
    }));
}

// A view may have no image; the placeholder avoids a null dereference and makes the failure
// readable.
std::string imageName(const platform::ImageView& view) {
    return view.image() ? view.image()->name() : "(none)";
}

// The columns of a drawing that are not the splash's white.
struct Ink {
    bool found = false;
    // The first and last inked pixel columns, both inclusive. They mean nothing while found is
    // false.
    int left = 0, right = 0;
};

// Draws the view off screen and scans the pixels, four bytes each, for the leftmost and rightmost
// one that is not white. Rows do not matter, since the callers only compare horizontal places.
Ink inkOf(const platform::View& root) {
    platform::OffscreenCanvas canvas(root.bounds().size);
    canvas.draw(root);
    std::vector<std::uint8_t> rgba = canvas.rgba();
    int width = canvas.pixelWidth();
    Ink ink;
    for (std::size_t at = 0; at + 3 < rgba.size(); at += 4) {
        // A pixel is ink as soon as its darkest colour channel is below 235, so a strong colour
        // counts though one channel is full, and near-white shades do not. Alpha is not looked at.
        if (std::min({rgba[at], rgba[at + 1], rgba[at + 2]}) >= 235)
            continue;
        // Byte offset to column: in a drawing 1024 pixels wide, offset 4100 is pixel 1025, which
        // is column 1 of the second row.
        int x = static_cast<int>(at / 4 % static_cast<std::size_t>(width));
        ink.left = ink.found ? std::min(ink.left, x) : x;
        ink.right = ink.found ? std::max(ink.right, x) : x;
        ink.found = true;
    }
    return ink;
}

// A new process on the same home: nothing survives but the files.
void restartSplash() {
    // The application and the notifications are reset here too, because the tests launch again
    // afterwards and the reminder must be read back from its file.
    platform::Application::shared().resetForTesting();
    AppDelegate::resetShared();
    resetSharedRecords();
    platform::UserDefaults::resetStandard();
    platform::LocalNotifications::resetShared();
}

} // namespace

TEST(Splash, TheLogoDotsRunEveryTenthOfASecondWithTheirSoundThenTheMovieTakesOver) {
    testsupport::TestHost host;
    auto& delegate = host.launch();
    auto& root = *delegate.viewController;
    ASSERT_TRUE(root.vektDot && root.vektBG && root.brackwellBG && root.animationBG);
    double start = host.now();
    // Moves the clock to a time counted from the launch, not by a step, so that rounding does not
    // add up over the sequence. The times have to be given in rising order.
    auto at = [&](double t) { host.advance(start + t - host.now()); };

    EXPECT_TRUE(root.vektDot->isHidden());
    EXPECT_TRUE(root.vektBG->isHidden());
    at(0.51); // the publisher's still fades out over 1.0 s from 0.01 s
    // Half of the 1.0 s fade has run: (0.51 - 0.01) / 1.0 = 0.5.
    EXPECT_NEAR(root.brackwellBG->layer()->presentation().opacity, 0.5, 0.05);
    at(1.06); // the fade has ended: the logo shows, no frame yet
    EXPECT_FALSE(root.vektDot->isHidden());
    EXPECT_FALSE(root.vektBG->isHidden());
    EXPECT_EQ(imageName(*root.vektDot), "");
    EXPECT_EQ(effectsPlayed(SoundId::LogoDot), 0);
    for (int frame = 2; frame <= 13; ++frame) {
        // Each look falls about 0.05 s after a frame change, clear of the change itself: frame 2
        // is checked at 1.16 s and frame 13 at 2.26 s.
        at(1.06 + 0.1 * (frame - 1));
        char name[16];
        std::snprintf(name, sizeof name, "Logo%04d.png", frame);
        EXPECT_EQ(imageName(*root.vektDot), name) << "at " << host.now() - start;
        // The first dot image is frame 2 and brings the first sound, so the count runs one behind
        // the frame number and reaches 13 at frame 14.
        EXPECT_EQ(effectsPlayed(SoundId::LogoDot), frame - 1);
        EXPECT_FALSE(root.vektDot->isHidden());
    }
    at(2.36); // frame 14 was set and hidden in the same step
    EXPECT_EQ(imageName(*root.vektDot), "Logo0014.png");
    EXPECT_TRUE(root.vektDot->isHidden());
    EXPECT_EQ(imageName(*root.vektBG), "Logo0015.png");
    EXPECT_EQ(effectsPlayed(SoundId::LogoDot), 13);
    EXPECT_EQ(effectsPlayed(SoundId::LogoSwipe), 0);
    at(2.46); // the logo slides aside
    EXPECT_EQ(effectsPlayed(SoundId::LogoSwipe), 1);
    EXPECT_EQ(root.vektBG->transform(), platform::AffineTransform::makeTranslation(-200, 0));
    at(2.56); // the developer's logo appears under it
    EXPECT_FALSE(root.vektDot->isHidden());
    EXPECT_EQ(imageName(*root.vektDot), "Quorrin.png");
    EXPECT_EQ(root.vektDot->bounds().size, (platform::Size{600, 150}));
    EXPECT_EQ(root.vektDot->center(), (platform::Point{512, root.vektBG->center().y}));
    // Subviews are drawn in order, so the last one lies in front of the others.
    const auto& splash = root.animationBG->subviews();
    EXPECT_EQ(splash.back().get(), root.vektBG.get()) << "the sliding logo stays in front";
    // Just short of the hand-over, to catch a sequence that ends early; the jump below then
    // carries the clock to 3.62 s.
    at(3.60);
    EXPECT_EQ(navigationState().gameState, GameState::None) << "0 until the sequence ends";
    EXPECT_NE(root.animationBG->superview(), nullptr);
    host.jump(0.02); // 3.61 s: the hand-over
    EXPECT_EQ(navigationState().gameState, GameState::MoviePlaying);
    // The views are of different classes, and the list needs one common pointer type. The
    // controller still holds them after they leave the screen, so they can be asked for their
    // superview.
    for (const auto* view :
         {root.animationBG.get(), static_cast<platform::View*>(root.vektBG.get()),
          static_cast<platform::View*>(root.vektDot.get()),
          static_cast<platform::View*>(root.brackwellBG.get())})
        EXPECT_EQ(view->superview(), nullptr) << "the splash views are gone";
    // The movie is the rearmost subview of the root view.
    EXPECT_EQ(root.view()->subviews().front()->className(), std::string("MoviePlayerView"));
}

TEST(Splash, EachLayoutHasItsOwnStillLogoPlaceAndSlide) {
    struct Case {
        Screen screen;
        const char* still;
        // Half the landscape width of the screen, so the logo is centred: 1024 / 2 = 512, 480 / 2
        // = 240, 568 / 2 = 284.
        double logoX;
        // How far the studio's logo moves, in points; negative is to the left. The tablet's slide
        // and logo size are twice those of the phones.
        double slide;
        platform::Size logo;
    };
    const Case cases[] = {
        {Screen::tablet(), "Brackwell~ipad.png", 512, -200, {600, 150}},
        {Screen::phone(), "Brackwell~iphone.png", 240, -100, {300, 75}},
        {Screen::tallPhone(), "Brackwell~iphone5.png", 284, -100, {300, 75}},
    };
    for (const auto& c : cases) {
        testsupport::TestHost host;
        auto& root = *host.launch(c.screen).viewController;
        EXPECT_EQ(imageName(*root.brackwellBG), c.still);
        // By 2.7 s the slide has been set and the developer's logo shown, and the hand-over at
        // 3.61 s has not yet taken the views away.
        host.advance(2.7);
        EXPECT_EQ(root.vektBG->transform(), platform::AffineTransform::makeTranslation(c.slide, 0))
            << c.still;
        EXPECT_EQ(root.vektDot->bounds().size, c.logo) << c.still;
        EXPECT_DOUBLE_EQ(root.vektDot->center().x, c.logoX) << c.still;

        // As drawn: the studio's logo, slid aside, and the developer's name stand side by
        // side without touching, and the two together are centred on the screen.
        Ink both = inkOf(*root.view());
        // Hiding one logo at a time gives the extent of the other by itself. Each is shown again
        // before the next drawing, so the measurements do not disturb each other.
        root.vektDot->setHidden(true);
        Ink studio = inkOf(*root.view());
        root.vektDot->setHidden(false);
        root.vektBG->setHidden(true);
        Ink developer = inkOf(*root.view());
        root.vektBG->setHidden(false);
        // The columns compared below are only valid if all three drawings had ink.
        ASSERT_TRUE(both.found && studio.found && developer.found) << c.still;
        EXPECT_LT(studio.right, developer.left) << c.still << ": the names run into each other";
        double middle = root.view()->bounds().width() / 2;
        // The middle of the combined ink may be off by 2% of half the width: about 10 points on
        // the tablet and 5 to 6 on the phones.
        EXPECT_NEAR((both.left + both.right) / 2.0, middle, middle * 0.02) << c.still;
    }
}

TEST(Splash, TheSetUpSwitchesSoundOnAndMakesTheSharedServices) {
    testsupport::TestHost host;
    // Both switches start off, so finding them on proves that the launch set them.
    audioSwitches() = {false, false};
    host.launch(Screen::tallPhone());
    auto& services = sharedServices();
    EXPECT_TRUE(audioSwitches().musicEnabled);
    EXPECT_TRUE(audioSwitches().soundEnabled);
    EXPECT_TRUE(services.animationPlayer);
    EXPECT_TRUE(services.audioPlayer && services.audioPlayer->soundMgr);
    ASSERT_TRUE(services.achievementManager);
    EXPECT_EQ(services.achievementManager->getAllAchievementsData().size(), 40u);
    EXPECT_TRUE(services.completedAchievements.empty());
    EXPECT_EQ(services.levelShellValue, makeLevelShellValues());
    ASSERT_TRUE(services.fadeView && services.popupBackdrop);
    // Both overlays cover the whole landscape screen of the tall phone, 568 by 320.
    EXPECT_EQ(services.fadeView->frame(), platform::Rect::make(0, 0, 568, 320));
    EXPECT_EQ(services.fadeView->backgroundColor(), platform::Color::white());
    EXPECT_EQ(services.fadeView->superview(), nullptr)
        << "becoming active right after the launch took it off the root view";
    EXPECT_TRUE(services.fadeView->isHidden());
    EXPECT_EQ(services.popupBackdrop->frame(), platform::Rect::make(0, 0, 568, 320));
    EXPECT_EQ(services.popupBackdrop->backgroundColor(), platform::Color::black());
    EXPECT_DOUBLE_EQ(services.popupBackdrop->alpha(), 0.7);
    // The backdrop is only prepared here; it belongs to no view yet.
    EXPECT_EQ(services.popupBackdrop->superview(), nullptr);
}

TEST(Splash, TheWeeklyReminderIsScheduledOnceAt113030OfTheFirstLaunchDay) {
    testsupport::TestHost host; // Monday 2 March 2026, 09:00 in the test's time zone
    host.jump(6 * 3600);        // launched at 15:00, after the reminder's time
    // The capture stays open over all the launches of this test, so a count of 1 after the second
    // launch means that nothing was logged again.
    platform::Log::Capture log;
    host.launch();
    auto& reminders = platform::LocalNotifications::shared();
    ASSERT_EQ(reminders.scheduledLocalNotifications().size(), 1u);
    // A copy, because the restart resets the shared object that owns the list.
    const auto reminder = reminders.scheduledLocalNotifications()[0]; // kept past a restart
    EXPECT_EQ(reminder.fireDate, *platform::Calendar::absoluteTime({2026, 3, 2, 11, 30, 30}))
        << "that day's 11:30:30, though it has passed";
    EXPECT_EQ(reminder.alertBody, "Help the fish out of the jar");
    EXPECT_EQ(reminder.alertAction, "View");
    EXPECT_EQ(reminder.repeatInterval, platform::RepeatInterval::Week);
    EXPECT_EQ(reminder.soundName, "default");
    EXPECT_EQ(reminder.timeZone, "default");
    EXPECT_EQ(reminder.userInfo, platform::Value::dictionary().set("someKey", "someValue"));
    EXPECT_EQ(platform::UserDefaults::standard().integer("Notification"), 1);
    EXPECT_EQ(log.count("Finally Notified"), 1u);

    restartSplash();
    // Three days on, a reminder scheduled again would carry another date, so the equal fire date
    // shows it is the first one.
    host.jump(3 * 86400);
    host.launch();
    ASSERT_EQ(platform::LocalNotifications::shared().scheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(platform::LocalNotifications::shared().scheduledLocalNotifications()[0].fireDate,
              reminder.fireDate)
        << "a later launch schedules nothing";
    EXPECT_EQ(log.count("Finally Notified"), 1u);

    // An emptied list is the player's choice and no lost file. The file is still readable and
    // "Notification" is still 1, so the launch must leave it empty.
    platform::LocalNotifications::shared().cancelAllLocalNotifications(); // the player
    restartSplash();
    host.launch();
    EXPECT_TRUE(platform::LocalNotifications::shared().scheduledLocalNotifications().empty());
}

// The reminder lives in the notifications file: when a launch finds that file damaged (set
// aside) or gone, the reminder is scheduled again, once, though "Notification" says it was.
TEST(Splash, TheWeeklyReminderComesBackWhenItsFileIsLost) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*damage)(const fs::path& file);
        // How many files the launch should have moved aside: one for each kind of damage, none
        // when there is no file left to move.
        std::size_t setAside;
    };
    const Case cases[] = {
        {"text that is no property list",
         [](const fs::path& file) { std::ofstream(file, std::ios::trunc) << "not a list"; }, 1},
        {"a property list without its notifications",
         [](const fs::path& file) {
             std::ofstream(file, std::ios::trunc) << "<plist><dict/></plist>";
         },
         1},
        {"a folder",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_directory(file);
         },
         1},
        // A launch killed between setting the file aside and scheduling again.
        {"gone", [](const fs::path& file) { fs::remove(file); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestHost host; // Monday 2 March 2026, 09:00
        host.launch();
        fs::path file = platform::LocalNotifications::shared().path();
        // Makes sure the first launch really wrote the file; without it the damage would prove
        // nothing.
        ASSERT_TRUE(fs::is_regular_file(file));
        // The restart comes before the damage, so that the next launch reads the damaged file and
        // not a list kept in memory.
        restartSplash();
        c.damage(file);
        host.jump(3 * 86400); // Thursday

        // Opened after the first launch, so the counts below cover only the scheduling that
        // follows the damage.
        platform::Log::Capture log;
        host.launch();
        // Looks at the file itself with the tests' own reader, so that the check does not lean on
        // the code that wrote it. Entries are found by their path, such as the first
        // notification's body.
        auto leaves = readIndependently(file);
        EXPECT_EQ(leaves["notifications.0.alertBody"], "Help the fish out of the jar");
        EXPECT_EQ(leaves["notifications.0.repeatInterval"], "week");
        EXPECT_EQ(leaves.count("notifications.1.alertBody"), 0u) << "one reminder";
        ASSERT_EQ(platform::LocalNotifications::shared().scheduledLocalNotifications().size(), 1u);
        EXPECT_EQ(platform::LocalNotifications::shared().scheduledLocalNotifications()[0].fireDate,
                  *platform::Calendar::absoluteTime({2026, 3, 5, 11, 30, 30}))
            << "from the day it was scheduled again";
        EXPECT_EQ(platform::UserDefaults::standard().integer("Notification"), 1);
        EXPECT_EQ(log.count("Finally Notified"), 1u);
        EXPECT_EQ(log.count("Weekly reminder scheduled again"), 1u);
        std::size_t aside = 0;
        // rfind with position 0 can match only at the start of the name, so this adds 1 for each
        // file with the prefix, whatever follows it.
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            aside += entry.path().filename().string().rfind("LocalNotifications.plist.unreadable-",
                                                            0) == 0;
        EXPECT_EQ(aside, c.setAside);

        // The repaired file must hold: with it in place, this launch finds its reminder and
        // neither logs nor adds one.
        restartSplash();
        host.launch();
        EXPECT_EQ(log.count("Finally Notified"), 1u) << "the next launch schedules nothing";
        EXPECT_EQ(platform::LocalNotifications::shared().scheduledLocalNotifications().size(), 1u);
    }
}

TEST(Splash, TurnsOnlyToLandscapeAndPassesRotationsToTheSocialSession) {
    testsupport::TestHost host;
    auto& root = *host.launch().viewController;
    using O = platform::InterfaceOrientation;
    EXPECT_EQ(root.supportedInterfaceOrientations(), 24u);
    EXPECT_TRUE(root.shouldAutorotateToInterfaceOrientation(O::LandscapeRight));
    EXPECT_TRUE(root.shouldAutorotateToInterfaceOrientation(O::LandscapeLeft));
    EXPECT_FALSE(root.shouldAutorotateToInterfaceOrientation(O::Portrait));
    EXPECT_FALSE(root.shouldAutorotateToInterfaceOrientation(O::PortraitUpsideDown));
    int posted = 0;
    // The address of the counter serves as the observer's key, under which it is removed again
    // below.
    platform::NotificationCenter::defaultCenter().addObserver(
        &posted, OvPrivateSession::kOrientationDidChangeNotification,
        [&](const platform::Notification&) { ++posted; });
    // The first call names the orientation being turned to, the second the one left behind.
    // Together they are one rotation and must post one notification, not two.
    root.willRotateToInterfaceOrientation(O::LandscapeLeft, 0.3);
    root.didRotateFromInterfaceOrientation(O::LandscapeRight);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(OvPrivateSession::sharedInstance().currentDeviceOrientation(), 4);
    // The notification centre is shared and outlives this test, while the callback refers to a
    // local counter. Left registered, it would write to a variable that is gone.
    platform::NotificationCenter::defaultCenter().removeObserver(&posted);
}
