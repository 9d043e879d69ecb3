/*
 * Drives the achievement and leaderboard sheets against the shared GameCenter and checks their
 * rows, or the message that stands in for them. Reports are made before a sheet's view is loaded,
 * because loading the view is what makes it ask for data. The achievement sheet fills in on a
 * later turn of the run loop, while the leaderboard sheet has its rows or message as soon as
 * view() returns.
 */
#include "platform/services/AchievementSheet.h"
#include "platform/services/GameCenter.h"
#include "platform/services/LeaderboardSheet.h"

#include "platform/foundation/Settings.h"
#include "platform/ui/Button.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr const char* kPrefix = "org.example.tottermere";

// The prefix is set before the reset, so that the instance made by the next shared() call finds
// it. The closing advance(0) runs the completions still queued.
void signIn(testsupport::TestHost& host) {
    Settings::overrideForTesting(Settings::kGameCenterIdentifierPrefix, std::string(kPrefix));
    GameCenter::resetShared();
    GameCenter::shared().authenticateLocalPlayer({});
    host.advance(0);
}

std::string id(const char* code) {
    return std::string(kPrefix) + "." + code;
}

} // namespace

TEST(GameCenterSheets, TheAchievementSheetListsEveryAchievementWithTheProgressHeld) {
    testsupport::TestHost host;
    signIn(host);
    GameCenter::shared().reportAchievement(id("ql"), 100, {});
    GameCenter::shared().reportAchievement(id("ib"), 42.7, {});
    host.advance(0);
    auto root = std::make_shared<ViewController>();
    host.window().addSubview(root->view());
    auto sheet = AchievementSheet::make();
    bool finished = false;
    // The presenter dismisses the sheet from this callback. The half second after the tap lets the
    // animated dismissal end before the checks that the sheet is gone.
    sheet->onFinish = [&](GameCenterSheet& s) {
        finished = true;
        root->dismissViewController(true);
        EXPECT_EQ(&s, sheet.get());
    };
    root->presentViewController(sheet, true);
    EXPECT_EQ(sheet->message(), "Loading…");
    host.advance(0.5);
    ASSERT_EQ(sheet->rows().size(), 40u);
    int completed = 0, partial = 0;
    // Each comparison adds 0 or 1. The 42.7 reported above shows as "42%": the fraction is cut
    // off, not rounded up to 43.
    for (const auto& row : sheet->rows()) {
        completed += row.value == "Completed";
        partial += row.value == "42%";
    }
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(partial, 1);
    host.tap(testsupport::TestHost::centerInWindow(*sheet->doneButton()));
    host.advance(0.5);
    EXPECT_TRUE(finished);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->view()->superview(), nullptr);
}

TEST(GameCenterSheets, WithoutASignedInPlayerOrAServiceTheSheetsSaySo) {
    struct Case {
        const char* name;
        bool signedIn;
        bool failing;
        const char* achievements;
    };
    for (const auto& c :
         {Case{"nobody signed in", false, false,
               "Game Center is not available: no player is signed in"},
          Case{"the service fails", true, true,
               "Game Center is not available: The Game Center service is not reachable"}}) {
        testsupport::TestHost host;
        if (c.signedIn)
            signIn(host);
        // Set after signIn, since signing in to a failing service is itself an error; here the
        // player is signed in and only the loading fails.
        GameCenter::shared().setFailing(c.failing);
        auto achievements = AchievementSheet::make();
        achievements->view();
        host.advance(0);
        EXPECT_TRUE(achievements->rows().empty()) << c.name;
        EXPECT_EQ(achievements->message(), c.achievements) << c.name;
        if (!c.signedIn) {
            auto leaderboard = LeaderboardSheet::make();
            leaderboard->view();
            EXPECT_EQ(leaderboard->message(),
                      "Game Center is not available: no player is signed in");
        }
    }
}

TEST(GameCenterSheets, TheLeaderboardSheetShowsThePlayersBestScoreOfItsCategory) {
    testsupport::TestHost host;
    signIn(host);
    // The row must show 7100, the higher of the two oym scores; the 99999 belongs to another
    // category and must not appear.
    GameCenter::shared().reportScore(id("oym"), 5300, {});
    GameCenter::shared().reportScore(id("oym"), 7100, {});
    GameCenter::shared().reportScore(id("hns"), 99999, {});
    host.advance(0);
    auto sheet = LeaderboardSheet::make();
    // Category and time scope have to be set before view(), which builds the rows from them.
    sheet->category = id("oym");
    sheet->timeScope = LeaderboardTimeScope::Week;
    sheet->view();
    ASSERT_EQ(sheet->rows().size(), 1u);
    EXPECT_EQ(sheet->rows()[0].value, "7100");
    EXPECT_EQ(sheet->rows()[0].detail, "Best score this week");
    EXPECT_EQ(sheet->rows()[0].name, "1.  " + GameCenter::shared().localPlayerAlias().value());
    // A signed-in player without a score in the category gets a message of its own, not the one
    // for an unavailable service.
    auto empty = LeaderboardSheet::make();
    empty->category = id("tia");
    empty->view();
    EXPECT_TRUE(empty->rows().empty());
    EXPECT_EQ(empty->message(), "No scores yet");
}
