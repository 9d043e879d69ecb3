// The Game Center sheets and the in-game achievement list of the home screen: the title
// scene pauses only while one really shows, closing gives back the right state, and the
// list is built afresh from the stored records each time.
#include "HomeStage.h"
#include "support/DrawnAlone.h"
#include "support/ShownViews.h"

#include "app/AchievementManager.h"
#include "menus/GameCenterSheets.h"
#include "platform/present/TextMetrics.h"
#include "platform/services/AchievementSheet.h"
#include "platform/services/GameCenter.h"
#include "platform/services/GameCenterSheet.h"
#include "platform/services/LeaderboardSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace {

// The result is null both when nothing is presented and when the presented controller is not a
// Game Center sheet. Callers cast it once more to tell the leaderboard from the achievement sheet.
platform::GameCenterSheet* presentedSheet(HomeStage& stage) {
    return dynamic_cast<platform::GameCenterSheet*>(
        stage.app->viewController->presentedViewController());
}

// The ASSERT leaves this helper alone, not the test that called it, so a test runs on after a
// missing sheet and its own checks must still catch the wrong state.
void finishSheet(HomeStage& stage) {
    auto* sheet = presentedSheet(stage);
    ASSERT_NE(sheet, nullptr);
    stage.tap(*sheet->doneButton());
    // The host's clock moves on before the caller looks at the presented controller or the game
    // state again.
    stage.host.advance(0.5);
}

// A sheet on the game's board: the board's picture, and the title, Done and the rows on it,
// every text whole.
void checkBoard(platform::GameCenterSheet& sheet, HomeStage& stage, const std::string& name) {
    platform::Rect window = stage.host.window().bounds();
    auto* board = sheet.board();
    ASSERT_TRUE(board);
    auto boardRect = onscreen::shownRect(*board);
    ASSERT_TRUE(boardRect);
    EXPECT_TRUE(window.contains(*boardRect)) << name;
    // The picture has to be the board's first subview; a view put in before it fails the cast and
    // ends the check.
    auto* picture = dynamic_cast<platform::ImageView*>(board->subviews().at(0).get());
    ASSERT_TRUE(picture && picture->image()) << name;
    // Searching backwards from position 0 can match only at the start, so this holds for a name
    // that begins with "SheetBoard", whatever follows it.
    EXPECT_EQ(picture->image()->name().rfind("SheetBoard", 0), 0u) << name;
    EXPECT_FALSE(picture->image()->isMissing()) << name;
    // The outer 6% of the shorter side counts as the picture's frame, where nothing may stand: a
    // board of 600 by 400 gives a frame of 24.
    double frame = std::min(boardRect->width(), boardRect->height()) * 0.06;
    platform::Rect inner = boardRect->insetBy(frame, frame);
    auto* done = sheet.doneButton();
    EXPECT_TRUE(inner.contains(*onscreen::shownRect(*done))) << name;
    EXPECT_TRUE(onscreen::titleFits(*done)) << name;
    // The rows scroll inside this view, so its shown rectangle, not the height of its content, has
    // to fit the board and keep clear of Done.
    auto list = onscreen::shownRect(*sheet.listView());
    ASSERT_TRUE(list);
    EXPECT_TRUE(inner.contains(*list)) << name;
    EXPECT_FALSE(list->intersects(*onscreen::shownRect(*done))) << name;
    // The return in this callback skips one view and the walk goes on. Labels directly under a
    // button are left out because a button's title is judged by titleFits, as done for Done above.
    onscreen::forEachShown(*board, [&](const platform::View& v) {
        auto* label = dynamic_cast<const platform::Label*>(&v);
        if (!label || label->text.empty() || dynamic_cast<const platform::Button*>(v.superview()))
            return;
        // Each text within its own label and on the board.
        auto text = onscreen::textRect(*label);
        // This is the label's full area, not cut by the list, so a row half scrolled out of sight
        // is still measured whole. Only sizes are compared, with half a point to spare for
        // rounding: a text 100.4 wide passes in a label of 100, one of 100.6 does not.
        auto own = label->convertRectTo(label->bounds(), nullptr);
        EXPECT_LE(text.width(), own.width() + 0.5) << name << ": " << onscreen::describe(v);
        EXPECT_LE(text.height(), own.height() + 0.5) << name << ": " << onscreen::describe(v);
        // What shows of it (a row at the list's edge is cut by the list) is on the board.
        EXPECT_TRUE(inner.contains(*onscreen::shownRect(v)))
            << name << ": " << onscreen::describe(v);
    });
}

// Counts the views tagged 101 at any depth below the view, but not the view itself. For a
// container whose list holds 40 tagged rows, the list adds 0 for its own tag and 40 from the call
// on it.
int rowsIn(const platform::View& view) {
    int n = 0;
    for (const auto& child : view.subviews())
        n += (child->tag == 101) + rowsIn(*child);
    return n;
}

// The button titled `title` in `view` or under it.
platform::Button* buttonIn(platform::View& view, const std::string& title) {
    // The view itself is tried first, then its subviews depth first in their order, so with two
    // equal titles the earlier one wins. The title must match exactly, and null means no such
    // button.
    if (auto* button = dynamic_cast<platform::Button*>(&view);
        button && button->currentTitle() == title)
        return button;
    for (const auto& child : view.subviews())
        if (auto* found = buttonIn(*child, title))
            return found;
    return nullptr;
}

} // namespace

TEST(GameCenterSheets, TheLeaderboardPausesTheTitleUntilItFinishes) {
    HomeStage stage;
    auto& home = stage.home();
    stage.tap(*home.GCLeaderBoardBtn);
    stage.host.advance(0.5);
    auto* sheet = dynamic_cast<platform::LeaderboardSheet*>(presentedSheet(stage));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->timeScope, platform::LeaderboardTimeScope::Week);
    EXPECT_EQ(sheet->category, AppDelegate::gameCenterIdentifier("oym"));
    // The leaderboard changes the state while it shows; the achievement sheet, tested further
    // down, does not.
    EXPECT_EQ(navigationState().gameState, GameState::GameCenterOpen);
    finishSheet(stage);
    EXPECT_EQ(stage.app->viewController->presentedViewController(), nullptr);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
}

// Both cases ask for the leaderboard and must end without one. The state has to stay at Title,
// because no sheet will ever finish to set it back.
TEST(GameCenterSheets, ASheetThatCannotShowLeavesTheTitleRunning) {
    struct Case {
        const char* name;
        std::function<void(HomeStage&, HomeViewController&)> block;
    };
    const std::vector<Case> cases = {
        {"cannot be made",
         [](HomeStage&, HomeViewController& home) {
             // The maker is replaced on this stage's home, so the null sheet is met at the moment
             // the button's handler asks for one.
             home.gameCenter().makeLeaderboardSheet = [] {
                 return std::shared_ptr<platform::LeaderboardSheet>();
             };
         }},
        {"another sheet is up",
         [](HomeStage& stage, HomeViewController&) {
             // This takes up the presenting controller before the leaderboard is asked for.
             stage.app->viewController->presentViewController(platform::AchievementSheet::make(),
                                                              false);
         }},
    };
    for (const auto& c : cases) {
        // A new stage for each case keeps the replaced maker or the sheet already up from reaching
        // the next one.
        HomeStage stage;
        auto& home = stage.home();
        c.block(stage, home);
        // Calling the handler directly keeps the result independent of whether a tap could reach
        // the button under the other sheet. No time passes before the checks, so the state must be
        // right as soon as the handler returns.
        home.GCLeaderBoardBtnTapped();
        EXPECT_EQ(navigationState().gameState, GameState::Title) << c.name;
        // In the second case a sheet is still up, but it is an achievement sheet, so the cast to a
        // leaderboard gives null just as it does when nothing is presented.
        EXPECT_EQ(dynamic_cast<platform::LeaderboardSheet*>(presentedSheet(stage)), nullptr);
    }
}

TEST(GameCenterSheets, TheTabletsAchievementSheetLeavesTheStateWhileShownAndGivesTheTitleBack) {
    HomeStage stage;
    auto& home = stage.home();
    // On this stage's default screen the button brings up the sheet at once; on the phone screens
    // the same button opens the in-game list.
    stage.tap(*home.GCAchievementBtn);
    stage.host.advance(0.5);
    ASSERT_NE(dynamic_cast<platform::AchievementSheet*>(presentedSheet(stage)), nullptr);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    finishSheet(stage);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
}

TEST(GameCenterSheets, TheListHoldsARowPerRecordAndLeavesNoneBehind) {
    struct Case {
        HomeLayoutCase layout;
        double contentHeight;
    };
    // With 40 records the expected heights come to 120 a row on the first layout (4800 / 40) and
    // 72 on the second (2880 / 40). A change in the row height or in the number of records has to
    // be carried over here.
    for (auto c : {Case{kHomeLayouts[0], 4800}, Case{kHomeLayouts[1], 2880}}) {
        HomeStage stage(c.layout.screen);
        auto& home = stage.home();
        auto records = sharedServices().achievementManager->getAllAchievementsData();
        // Guards the index below and fixes the number of rows expected in every round.
        ASSERT_EQ(records.size(), 40u);
        // A record with a status of -1 must still get its row, so the count below stays 40. The
        // records here are a copy, and the change reaches the list only through
        // updateAchievementData.
        records[3].completeStatus = -1;
        sharedServices().achievementManager->updateAchievementData(records);
        // Opening and closing repeatedly shows up rows that pile up: if closing left them in
        // place, the second round would count 80 instead of 40.
        for (int round = 0; round < 3; ++round) {
            // The list has its own pair of open and close handlers on the tablet, so both ends of
            // the round choose by layout.
            if (std::string(c.layout.name) == "tablet")
                home.lcachievementBtnTapped();
            else
                stage.tap(*home.GCAchievementBtn);
            EXPECT_EQ(navigationState().gameState, GameState::GameCenterOpen);
            ASSERT_EQ(home.achievementView->superview(), &home);
            auto* list = home.gameCenter().list();
            ASSERT_NE(list, nullptr);
            // The list's tag differs from the rows' 101, so rowsIn does not count the list as a
            // row.
            EXPECT_EQ(list->tag, 100);
            EXPECT_EQ(list->contentSize().height, c.contentHeight) << c.layout.name;
            EXPECT_EQ(rowsIn(*home.achievementView), 40);
            if (std::string(c.layout.name) == "tablet")
                home.lcachievementbackBtnTapped();
            else
                home.achievementbackBtnTapped();
            EXPECT_EQ(home.achievementView->superview(), nullptr);
            // The container outlives the closing and is used again in the next round, so taking it
            // off the home view is not enough: its rows must be gone too.
            EXPECT_EQ(rowsIn(*home.achievementView), 0) << "round " << round;
            EXPECT_EQ(navigationState().gameState, GameState::Title);
        }
    }
}

// A finished sheet cannot simply set the state to Title. With the list still open beneath it the
// state has to stay GameCenterOpen, and Title comes back only when the list itself is closed.
TEST(GameCenterSheets, OnPhonesASheetClosedOverTheOpenListKeepsTheTitlePaused) {
    HomeStage stage(platform::Screen::phone());
    auto& home = stage.home();
    stage.tap(*home.GCAchievementBtn);
    ASSERT_TRUE(home.gameCenter().isListOpen());
    home.achievementGCBtnTapped();
    stage.host.advance(0.5);
    finishSheet(stage);
    EXPECT_TRUE(home.gameCenter().isListOpen());
    EXPECT_EQ(navigationState().gameState, GameState::GameCenterOpen)
        << "the title scene stays still under the list";
    home.achievementbackBtnTapped();
    EXPECT_EQ(navigationState().gameState, GameState::Title);
}

// The title's achievement list, opened with its button, stands in its container: the heading
// "Achievements" reads whole above the rows, and under the rows lies the container's own
// ground. On the tablet, whose list is a column in the middle of the title, that is a board
// holding the heading and the rows, through which nothing of the title shows; on the phones,
// whose rows fill the screen's width under the heading, it is the container's dark backdrop.
TEST(GameCenterSheets, TheTitlesListHasItsHeadingAndItsGroundUnderItsRows) {
    struct Case {
        HomeLayoutCase layout;
        bool board;
    };
    // Only the tablet is expected to have a board; the flag also picks the button, the limit on
    // what shows through and the checks at the end.
    for (auto c : {Case{kHomeLayouts[0], true}, Case{kHomeLayouts[1], false},
                   Case{kHomeLayouts[2], false}}) {
        const std::string name = c.layout.name;
        HomeStage stage(c.layout.screen);
        auto& home = stage.home();
        // The tablet's list is opened by the button titled "Trophies", searched for under the
        // background view, since GCAchievementBtn brings up the sheet there.
        platform::Button* open =
            c.board ? buttonIn(*home.bgView, "Trophies") : home.GCAchievementBtn.get();
        ASSERT_NE(open, nullptr) << name;
        stage.tap(*open);
        stage.host.advance(0.5);
        ASSERT_TRUE(home.gameCenter().isListOpen()) << name;
        platform::View& container = *home.achievementView;
        auto rows = onscreen::shownRect(*home.gameCenter().list());
        ASSERT_TRUE(rows) << name;
        platform::Rect window = stage.host.window().bounds();

        const platform::Label* heading = nullptr;
        const platform::ImageView* board = nullptr;
        // Only the container's direct children are looked at. Any image view among them counts as
        // a board, so on the phones a single picture placed there fails the check further down.
        for (const auto& child : container.subviews()) {
            if (auto* label = dynamic_cast<const platform::Label*>(child.get());
                label && label->text == "Achievements")
                heading = label;
            if (auto* picture = dynamic_cast<const platform::ImageView*>(child.get()))
                board = picture;
        }
        // How much of the title shows through the container, drawn alone with its list, at
        // the rows and between them.
        onscreen::AloneDrawer drawer(stage.host.window(), 1, window.height());
        onscreen::Drawn drawn = drawer.draw(container);
        // The highest value over the whole area is kept, not an average, so one pixel showing the
        // title through a thin gap between two rows is enough to fail.
        int most = 0;
        drawn.forEachPixelIn(*rows,
                             [&](int x, int y) { most = std::max<int>(most, drawn.at(x, y)); });
        if (c.board)
            EXPECT_LE(most, 2) << name << ": the title shows between the rows";
        else
            EXPECT_LE(most, 40) << name << ": the backdrop dims the title under the rows";

        // Stays empty when the heading is missing or not shown, so that the board check further
        // down can skip it instead of reading a rectangle that is not there.
        std::optional<platform::Rect> text;
        if (heading && onscreen::shownRect(*heading)) {
            text = onscreen::textRect(*heading);
            EXPECT_TRUE(onscreen::shownRect(*heading)->contains(*text))
                << name << ": " << onscreen::describe(*heading);
            EXPECT_TRUE(window.contains(*text)) << name;
            // Y grows downwards, so the heading's lower edge may touch the top of the rows but not
            // pass it: a heading ending at 60 is fine over rows starting at 60.
            EXPECT_LE(text->maxY(), rows->minY()) << name << ": the heading stands above the rows";
        } else {
            // This failure does not end the test, so the board and the remaining layouts are still
            // checked.
            ADD_FAILURE() << name << ": the list has no heading";
        }
        // The phones are done here; everything below is about the board.
        if (!c.board) {
            EXPECT_EQ(board, nullptr) << name;
            continue;
        }
        ASSERT_NE(board, nullptr) << name << ": the list lies on no board";
        auto boardRect = onscreen::shownRect(*board);
        // The rectangle is tested first, before anything reads it, and the picture must exist and
        // be a real one, not a placeholder for a missing file.
        ASSERT_TRUE(boardRect && board->image() && !board->image()->isMissing()) << name;
        // The same 6% frame as in checkBoard, so the list's board and the sheets' boards are held
        // to one margin.
        double frame = std::min(boardRect->width(), boardRect->height()) * 0.06;
        platform::Rect inner = boardRect->insetBy(frame, frame);
        EXPECT_TRUE(inner.contains(*rows)) << name << ": the rows lie on the board";
        if (text) {
            EXPECT_TRUE(inner.contains(*text)) << name << ": the heading lies on the board";
        }
        for (const auto& child : container.subviews()) {
            if (auto* button = dynamic_cast<const platform::Button*>(child.get())) {
                // The buttons must keep clear of the whole board, its frame included, not just of
                // the inner part that holds the rows.
                EXPECT_FALSE(boardRect->intersects(*onscreen::shownRect(*button)))
                    << name << ": " << onscreen::describe(*button) << " stands on the board";
            }
        }
    }
}

// On phones the list's title and buttons sit above its rows, each whole, and take a finger.
TEST(GameCenterSheets, OnPhonesTheListsButtonsSitAboveItsRowsAndTakeAFinger) {
    for (const auto& layout : {kHomeLayouts[1], kHomeLayouts[2]}) {
        HomeStage stage(layout.screen);
        auto& home = stage.home();
        stage.tap(*home.GCAchievementBtn);
        ASSERT_TRUE(home.gameCenter().isListOpen());
        auto rows = onscreen::shownRect(*home.gameCenter().list());
        ASSERT_TRUE(rows);
        platform::Rect window = stage.host.window().bounds();
        // Looks a button up by title among the container's direct children each time it is called,
        // so nothing is held across the opening and closing of the sheet.
        auto button = [&](const std::string& title) -> platform::Button* {
            for (const auto& child : home.achievementView->subviews())
                if (auto* b = dynamic_cast<platform::Button*>(child.get());
                    b && b->currentTitle() == title)
                    return b;
            return nullptr;
        };
        for (const auto& child : home.achievementView->subviews()) {
            // The list would overlap its own rectangle, so it is left out of the checks on its
            // neighbours.
            if (child.get() == home.gameCenter().list())
                continue;
            auto rect = onscreen::shownRect(*child);
            ASSERT_TRUE(rect) << onscreen::describe(*child);
            EXPECT_FALSE(rect->intersects(*rows))
                << layout.name << ": " << onscreen::describe(*child);
            EXPECT_TRUE(window.contains(*rect))
                << layout.name << ": " << onscreen::describe(*child);
            if (auto* b = dynamic_cast<platform::Button*>(child.get())) {
                EXPECT_TRUE(onscreen::titleFits(*b))
                    << layout.name << ": " << onscreen::describe(*b);
            }
            if (auto* label = dynamic_cast<platform::Label*>(child.get())) {
                // The text is held against the part of the label that shows, so a label cut by a
                // view around it fails as well as one too small for its words.
                EXPECT_TRUE(rect->contains(onscreen::textRect(*label))) << layout.name;
            }
        }
        ASSERT_NE(button("Game Center"), nullptr);
        stage.tap(*button("Game Center"));
        stage.host.advance(0.5);
        ASSERT_NE(dynamic_cast<platform::AchievementSheet*>(presentedSheet(stage)), nullptr);
        finishSheet(stage);
        // Back must still be there after the sheet has closed, as finishing the sheet leaves the
        // list open.
        ASSERT_NE(button("Back"), nullptr);
        stage.tap(*button("Back"));
        EXPECT_FALSE(home.gameCenter().isListOpen());
        EXPECT_EQ(home.achievementView->superview(), nullptr);
        EXPECT_EQ(navigationState().gameState, GameState::Title);
    }
}

// The desktop's user is signed in at launch: the sheets list every achievement with its
// progress and the best score, on the game's own board.
TEST(GameCenterSheets, TheSheetsShowTheSignedInPlayersProgressOnTheGamesBoard) {
    for (const auto& layout : kHomeLayouts) {
        HomeStage stage(layout.screen);
        auto& home = stage.home();
        auto& center = platform::GameCenter::shared();
        ASSERT_TRUE(center.isAuthenticated()) << layout.name;
        // Reported under the identifier the leaderboard sheet uses as its category, which is why
        // 4200 turns up in its row at the end.
        AppDelegate::shared().reportScore(4200, AppDelegate::gameCenterIdentifier("oym"));
        // This completes one achievement, "Movie Stuff", and gives the counts below: 1 completed
        // and 39 not started.
        sharedServices().achievementManager->checkMovieAchievement();
        stage.host.advance(0.5);

        bool pad = std::string(layout.name) == "tablet";
        if (pad) {
            stage.tap(*home.GCAchievementBtn);
        } else {
            // On phones the sheet is reached by way of the list, which stays open underneath and
            // has to be closed again later.
            stage.tap(*home.GCAchievementBtn);
            home.achievementGCBtnTapped();
        }
        stage.host.advance(0.5);
        auto* sheet = dynamic_cast<platform::AchievementSheet*>(presentedSheet(stage));
        ASSERT_NE(sheet, nullptr) << layout.name;
        EXPECT_TRUE(sheet->message().empty()) << sheet->message();
        ASSERT_EQ(sheet->rows().size(), 40u);
        // The two counts together make up all 40 rows, so no row may show any other value, such as
        // a partial progress.
        int completed = 0, open = 0;
        for (const auto& row : sheet->rows()) {
            completed += row.value == "Completed";
            open += row.value == "Not started";
            EXPECT_FALSE(row.detail.empty()) << row.name;
            if (row.name == "Movie Stuff") {
                EXPECT_EQ(row.value, "Completed");
            }
        }
        EXPECT_EQ(completed, 1) << layout.name;
        EXPECT_EQ(open, 39) << layout.name;
        checkBoard(*sheet, stage, layout.name);
        // Every description reads: written whole, its capitals at least 7 points tall.
        std::map<std::string, const platform::Label*> written;
        // The labels are collected from the rows' direct children and keyed by their text. A
        // description that was shortened to fit is stored under other words, so looking up the
        // full one finds nothing.
        for (const auto& row : sheet->listView()->subviews())
            for (const auto& part : row->subviews())
                if (auto* label = dynamic_cast<const platform::Label*>(part.get()))
                    written[label->text] = label;
        for (const auto& row : sheet->rows()) {
            auto found = written.find(row.detail);
            ASSERT_NE(found, written.end()) << layout.name << ": \"" << row.detail << "\" is cut";
            // The height is measured from the ink of a capital H in the label's own font, so a
            // description made to fit by shrinking its font too far fails here.
            double capitals = platform::TextMetrics::inkBounds("H", found->second->font).height();
            EXPECT_GE(capitals, 7.0) << layout.name << ": \"" << row.detail << "\"";
        }
        finishSheet(stage);
        // The list opened on the way to the sheet is closed before the leaderboard button is
        // tapped on the title.
        if (!pad)
            home.achievementbackBtnTapped();

        stage.tap(*home.GCLeaderBoardBtn);
        stage.host.advance(0.5);
        auto* board = dynamic_cast<platform::LeaderboardSheet*>(presentedSheet(stage));
        ASSERT_NE(board, nullptr);
        // Guards the reads of row 0 below: the one player with a score gives a single row.
        ASSERT_EQ(board->rows().size(), 1u);
        // The name only has to contain the user's name, so the row may add a rank or other words
        // around it.
        EXPECT_NE(board->rows()[0].name.find(platform::GameCenter::desktopUserName()),
                  std::string::npos);
        EXPECT_EQ(board->rows()[0].value, "4200");
        EXPECT_EQ(board->rows()[0].detail, "Best score this week");
        checkBoard(*board, stage, layout.name);
        finishSheet(stage);
    }
}
