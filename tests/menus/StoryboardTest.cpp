// The locked packs' storyboards: each comic's steps sampled at the times of its table in
// every layout, the buttons that slide in only after the last step, Back and Unlock, the
// tablet's cover image, and a storyboard torn down when the game leaves for the background.
#include "HomeStage.h"

#include "app/AudioPlayerController.h"
#include "menus/Storyboard.h"
#include "platform/animation/Layer.h"
#include "platform/foundation/Log.h"
#include "platform/media/SoundEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "shop/storeViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// One row of a comic's table: at `at` for `lasts` seconds, the scale to `x` ('s') or the
// centre to (x, y) ('p').
struct Row {
    // The start counts from the tap that opens the storyboard, the moment the tests store as t0.
    double at, lasts;
    char kind;
    // For an 's' row x holds the scale and y is written as 0 and not read.
    double x, y;
};

// Expected values for one pack in one layout. The start scale and centre are checked before the
// clock moves, and the Y values are the buttons' tops before they slide up by 300. Rows must stay
// in order of their start, since a later row counts as overriding an earlier one, and the last
// must be a 'p' row because the final pose check reads its x as a centre.
struct Comic {
    double startScale;
    platform::Point startCentre;
    double unlockY, backY, buttonX;
    std::vector<Row> rows;
};

// Selects the table. Phone and Tall share one set of rows and differ just where comicFor tests for
// the tall layout.
enum class Kind { Tablet, Phone, Tall };

// Takes the pack's number, not its zero-based index; pack 4 is handled by the default branches.
Comic comicFor(Kind kind, int pack) {
    bool tall = kind == Kind::Tall;
    if (kind == Kind::Tablet) {
        switch (pack) {
        case 2:
            return {5.8,
                    {1924, 1908},
                    820,
                    907,
                    400,
                    {{1.5, 0.3, 's', 2.6, 0},
                     {1.5, 0.3, 'p', 1024, 708},
                     {3.0, 0.2, 'p', -376, 708},
                     {3.3, 0.9, 'p', -376, 408},
                     {4.6, 0.2, 's', 1.35, 0},
                     {4.6, 0.2, 'p', -76, 208},
                     {5.1, 1.4, 'p', 74, 208},
                     {7.2, 0.2, 'p', -1226, -222},
                     {7.2, 0.2, 's', 1.8, 0},
                     {8.6, 0.3, 's', 1, 0},
                     {8.6, 0.3, 'p', -446, -282}}};
        case 3:
            // Steps may overlap here: the centre move begun at 1.5 s for 1.6 s would end at 3.1 s,
            // but the next one takes over at 2.95 s, so the test does not sample the first one's
            // end.
            return {2,
                    {800, 768},
                    830,
                    917,
                    600,
                    {{0.5, 0.5, 's', 1.3, 0},
                     {0.5, 0.5, 'p', 630, 458},
                     {1.5, 1.6, 'p', 570, 458},
                     {2.95, 0.2, 'p', 370, 458},
                     {3.25, 0.6, 'p', 370, 458},
                     {3.95, 0.4, 's', 1.6, 0},
                     {3.95, 0.4, 'p', -480, -642},
                     {4.55, 1.2, 'p', -550, -572},
                     {5.05, 0.3, 'p', -1380, 8},
                     {5.55, 1.2, 'p', -1380, 58},
                     {7.05, 0.3, 's', 0.7, 0},
                     {7.05, 0.3, 'p', 20, 8}}};
        default:
            return {1.5,
                    {360, 0},
                    910,
                    990,
                    400,
                    {{1.0, 1.5, 's', 1.4, 0},
                     {2.7, 0.2, 's', 1.1, 0},
                     {2.7, 0.2, 'p', 360, 130},
                     {3.1, 3.3, 'p', -40, -110},
                     {6.6, 0.4, 's', 1.5, 0},
                     {6.6, 0.4, 'p', -840, 190},
                     {7.1, 0.7, 'p', -840, 150},
                     {7.5, 0.5, 's', 0.55, 0},
                     {7.5, 0.5, 'p', 260, 140}}};
        }
    }
    // Reached by the two phone layouts alone, as every tablet branch above has returned.
    switch (pack) {
    case 2:
        // The phones begin with a step at 0.5 s that the tablet's table for this pack lacks; there
        // the first row starts at 1.5 s.
        return {5.8,
                {962, 954},
                555,
                588,
                tall ? 230.0 : 200.0,
                {{0.5, 0.8, 's', 4.8, 0},
                 {0.5, 0.8, 'p', 812, 804},
                 {1.5, 0.5, 's', 2.6, 0},
                 {1.5, 0.5, 'p', 512, 354},
                 {3.0, 0.2, 'p', -188, 354},
                 {3.3, 0.9, 'p', -188, 204},
                 {4.6, 0.2, 's', 1.35, 0},
                 {4.6, 0.2, 'p', -38, 104},
                 {5.1, 1.4, 'p', 37, 104},
                 {6.5, 0.2, 'p', -1238, -411},
                 {6.5, 0.2, 's', 3, 0},
                 {7.9, 0.3, 's', 1, 0},
                 {7.9, 0.3, 'p', tall ? -195.0 : -223.0, -141}}};
    case 3: {
        // Shifts the earlier poses to the right on the tall phone: the start centre becomes 415
        // instead of 400.
        double d = tall ? 15 : 0;
        // The later poses need a larger shift: -715 becomes -650, and the final centre is likewise
        // 65 further right, 38 against -27.
        double far = tall ? 65 : 0;
        return {2,
                {400 + d, 384},
                545,
                583,
                300,
                {{1.0, 1.0, 's', 1.3, 0},
                 {1.0, 1.0, 'p', 315 + d, 229},
                 {2.1, 1.6, 'p', 285 + d, 229},
                 {3.8, 0.2, 'p', 185 + d, 229},
                 {4.1, 0.6, 'p', 173 + d, 217},
                 {4.8, 0.4, 's', 1.6, 0},
                 {4.8, 0.4, 'p', -252 + d, -383},
                 {5.4, 1.2, 'p', -287 + d, -298},
                 {5.9, 0.3, 'p', -715 + far, 4},
                 {6.4, 1.2, 'p', -715 + far, 29},
                 {7.9, 0.3, 's', 0.7, 0},
                 {7.9, 0.3, 'p', tall ? 38.0 : -27.0, -16}}};
    }
    default:
        return {1.5,
                {180, 0},
                550,
                585,
                tall ? 224.0 : 180.0,
                {{1.0, 1.5, 's', 1.4, 0},
                 {2.7, 0.2, 's', 1.1, 0},
                 {2.7, 0.2, 'p', 180, 65},
                 {3.1, 3.3, 'p', -20, -55},
                 {6.6, 0.4, 's', 1.5, 0},
                 {6.6, 0.4, 'p', -420, 95},
                 {7.1, 0.7, 'p', -420, 95},
                 {7.5, 0.5, 's', tall ? 0.57 : 0.5, 0},
                 tall ? Row{7.5, 0.5, 'p', 138, 45} : Row{7.5, 0.5, 'p', 130, 95}}};
    }
}

// The screen sizes the stage and the kind picks the expected table, so the two must describe the
// same layout.
struct LayoutKind {
    const char* name;
    platform::Screen screen;
    Kind kind;
};

const LayoutKind kStoryLayouts[] = {{"tablet", platform::Screen::tablet(), Kind::Tablet},
                                    {"phone", platform::Screen::phone(), Kind::Phone},
                                    {"tallphone", platform::Screen::tallPhone(), Kind::Tall}};

// Reads the scale from the presentation layer, which follows a running animation. A view without
// that value gives -1, which matches no scale in the tables, so the comparison fails with a
// readable number. Just the horizontal scale is read.
double scaleOf(const platform::View& view) {
    auto value = view.layer()->presentation().get("transform.scale.x");
    return value ? std::get<double>(*value) : -1;
}

platform::Point centreOf(const platform::View& view) {
    return view.layer()->presentation().position;
}

// The top edge of a view as it is shown now (a view animation moves the model at once).
double shownTop(const platform::View& view) {
    // The layer's position is taken as the view's centre, so half the height is subtracted: a
    // centre at 570 with a height of 30 gives 555.
    return view.layer()->presentation().position.y - view.bounds().size.height / 2;
}

// The four panels as they are shown now, in the container's (the window's) points.
platform::Rect shownComic(const platform::View& comic) {
    // The first panel is the comic view itself and the others are its subviews. Their frames are
    // in its coordinates, so they can be joined with its bounds before any scaling.
    platform::Rect extent = comic.bounds();
    for (const auto& panel : comic.subviews())
        extent = extent.unionWith(panel->frame());
    double s = scaleOf(comic);
    platform::Point c = centreOf(comic);
    platform::Point middle{comic.bounds().midX(), comic.bounds().midY()};
    // Scaling works around the middle of the comic's own bounds, not of the joined extent. With a
    // shown centre of 100, a middle of 200 and a scale of 0.5, an edge at 0 appears at 100 - 200 *
    // 0.5 = 0.
    return platform::Rect::make(c.x + (extent.minX() - middle.x) * s,
                                c.y + (extent.minY() - middle.y) * s, extent.width() * s,
                                extent.height() * s);
}

// Taps a locked pack's button in the room, scrolled to its page, as the player does.
void tapPack(HomeStage& stage, int packIndex) {
    auto& home = stage.home();
    // The index is zero-based, so pack 2 is index 1, one page width along. The jump is not
    // animated, so the button is in place for the tap that follows.
    home.packScroll->setContentOffset({packIndex * home.packRoom().pageWidth(), 0}, false);
    stage.tap(*home.packRoom().packButton(packIndex));
}

// Counts over all requests recorded so far, so a caller that wants the sounds of one storyboard
// must subtract an earlier count.
int effectRequests(SoundId id) {
    int n = 0;
    for (const auto& request : sharedServices().audioPlayer->soundMgr->requests())
        n += request.effect == static_cast<int>(id) &&
             request.action == platform::SoundAction::PlayEffect;
    return n;
}

} // namespace

TEST(Storyboard, EachComicMovesAsItsTableSaysAndItsButtonsSlideInAfterTheLastStep) {
    for (const auto& layout : kStoryLayouts) {
        // One stage serves all three packs of a layout, so Back must leave the pack room ready for
        // the next tap.
        HomeStage stage(layout.screen);
        auto& home = stage.home();
        stage.tap(*home.playBtn);
        stage.settle();
        for (int pack = 2; pack <= 4; ++pack) {
            SCOPED_TRACE(std::string(layout.name) + " pack " + std::to_string(pack));
            Comic comic = comicFor(layout.kind, pack);
            // Taken before the tap so that the swipes of the packs played earlier on this stage
            // are left out.
            int swipesBefore = effectRequests(SoundId::LogoSwipe);
            tapPack(stage, pack - 1);
            double t0 = stage.host.now();
            auto& story = home.storyboard();
            ASSERT_TRUE(story.SB_view);
            // This handle is still needed after Back, when the storyboard no longer gives out the
            // comic but the test inspects the detached view.
            auto view = story.comic(pack);
            ASSERT_TRUE(view);
            EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
            // The container has this size in every layout, on the phones too.
            EXPECT_EQ(story.SB_view->frame(), platform::Rect::make(0, 0, 1024, 768));
            EXPECT_EQ(view->subviews().size(), 3u) << "panels 2 to 4 ride on the first";
            EXPECT_NEAR(scaleOf(*view), comic.startScale, 1e-6);
            EXPECT_NEAR(centreOf(*view).x, comic.startCentre.x, 1e-6);
            EXPECT_NEAR(centreOf(*view).y, comic.startCentre.y, 1e-6);
            EXPECT_EQ(story.SB_unlockBtn->frame().origin.y, comic.unlockY);
            EXPECT_EQ(story.SB_backBtn->frame().origin.y, comic.backY);
            EXPECT_EQ(story.SB_unlockBtn->frame().origin.x, comic.buttonX);
            EXPECT_EQ(story.SB_unlockBtn->currentTitle(), "Unlock Pack ");
            EXPECT_EQ(story.SB_backBtn->currentTitle(), "Back ");
            EXPECT_EQ(story.SB_backBtn->tag, pack);

            // Each row is sampled as it ends, unless a later row of the same kind has taken
            // over by then (the later one then shows).
            std::vector<std::pair<double, std::size_t>> samples;
            for (std::size_t i = 0; i < comic.rows.size(); ++i) {
                const Row& row = comic.rows[i];
                double end = row.at + row.lasts;
                // The margin of 0.01 s also drops a row whose successor starts just as it ends. On
                // the phones, pack 2's centre move from 5.1 s ends at 6.5 s, where the next
                // begins; a sample at 6.501 s would already show the next move. Scale and centre
                // rows do not displace each other.
                bool overtaken =
                    std::any_of(comic.rows.begin() + static_cast<long>(i) + 1, comic.rows.end(),
                                [&](const Row& later) {
                                    return later.kind == row.kind && later.at < end + 0.01;
                                });
                if (!overtaken)
                    samples.push_back({end + 0.001, i});
            }
            // The clock can only go forward, so the samples must be in time order. A scale and a
            // centre that end together are checked at the same moment.
            std::sort(samples.begin(), samples.end());
            // There is at least one sample, because the last row has no later row to overtake it.
            // The value includes the extra 0.001 s: for the tablet's pack 2 it is 8.6 + 0.3 +
            // 0.001 = 8.901.
            double finalEnd = samples.back().first;
            for (auto [at, index] : samples) {
                const Row& row = comic.rows[index];
                // Advancing to an absolute time measured from t0 keeps rounding errors from adding
                // up over the samples.
                stage.host.advance(t0 + at - stage.host.now());
                // The final samples are left out, since the slide may already have begun by then.
                if (at < finalEnd) {
                    EXPECT_EQ(shownTop(*story.SB_unlockBtn), comic.unlockY)
                        << "the buttons wait for the last step";
                }
                if (row.kind == 's') {
                    EXPECT_NEAR(scaleOf(*view), row.x, 1e-6) << "row ending at " << at;
                } else {
                    EXPECT_NEAR(centreOf(*view).x, row.x, 1e-6) << "row ending at " << at;
                    EXPECT_NEAR(centreOf(*view).y, row.y, 1e-6) << "row ending at " << at;
                }
            }
            // The slide takes 0.2 s from the end of the final step.
            stage.host.advance(t0 + finalEnd + 0.25 - stage.host.now());
            // The buttons end 300 points higher: on the tablet, pack 2's Unlock goes from 820 to
            // 520.
            EXPECT_NEAR(shownTop(*story.SB_unlockBtn), comic.unlockY - 300, 1e-6);
            EXPECT_NEAR(shownTop(*story.SB_backBtn), comic.backY - 300, 1e-6);
            const Row& last = comic.rows.back();
            EXPECT_NEAR(centreOf(*view).x, last.x, 1e-6) << "the final pose stays";
            // The last frame still covers the window: no strip of the pack room beside it, but
            // on the phone the fourth comic's, which leaves 2 points at the left edge.
            platform::Rect shown = shownComic(*view);
            platform::Rect window = stage.app->window->bounds();
            EXPECT_LE(shown.minX(), layout.kind == Kind::Phone && pack == 4 ? 2.0 : 0.0);
            EXPECT_LE(shown.minY(), 0.0);
            EXPECT_GE(shown.maxX(), window.width());
            EXPECT_GE(shown.maxY(), window.height());
            // Sound 23 once per reported step, twice where two start together.
            const int reported = pack == 4 ? 4 : pack == 3 ? 6 : 5;
            // Fewer sounds than table rows are expected: the phones' pack 2 has 13 rows but 5
            // reports.
            EXPECT_EQ(effectRequests(SoundId::LogoSwipe) - swipesBefore, reported);

            // Capturing starts here so that just the messages logged from the Back tap onwards
            // count.
            platform::Log::Capture log;
            stage.tap(*story.SB_backBtn);
            EXPECT_EQ(log.contains("Pull tab shown"), layout.kind != Kind::Tablet)
                << "phones show the pull tab again";
            EXPECT_FALSE(story.SB_view);
            EXPECT_FALSE(story.comic(pack));
            // The comic must be both detached from its container and emptied of its panels, even
            // though the test still holds it.
            EXPECT_EQ(view->superview(), nullptr);
            EXPECT_EQ(view->subviews().size(), 0u);
            EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
        }
    }
}

TEST(Storyboard, WhileItPlaysTheRoomBelowGetsNoTouchesAndTheButtonsLieBelowTheScreen) {
    for (const auto& layout : kStoryLayouts) {
        HomeStage stage(layout.screen);
        auto& home = stage.home();
        stage.tap(*home.playBtn);
        stage.settle();
        tapPack(stage, 1);
        auto& story = home.storyboard();
        ASSERT_TRUE(story.SB_view);
        auto screen = stage.app->window->bounds();
        // No time has passed since the tap, so these are the positions before the slide.
        EXPECT_GE(story.SB_unlockBtn->frame().origin.y, screen.size.height) << layout.name;
        EXPECT_GE(story.SB_backBtn->frame().origin.y, screen.size.height) << layout.name;
        // The first pack's button, under the container, does not open level select.
        home.packScroll->setContentOffset({0, 0}, false);
        // The room was scrolled by code, so the first pack's button lies at the tapped point; just
        // the container above it keeps the tap away.
        stage.tap(*home.packRoom().packButton(0));
        EXPECT_EQ(navigationState().gameState, GameState::PackRoom) << layout.name;
        EXPECT_TRUE(home.levelSelectView->isHidden());
    }
}

TEST(Storyboard, TheTabletsSecondPackIsCoveredUntilItsFirstReportedStepStarts) {
    HomeStage stage;
    auto& home = stage.home();
    stage.tap(*home.playBtn);
    stage.settle();
    tapPack(stage, 1);
    double t0 = stage.host.now();
    ASSERT_NE(home.viewWithTag(10), nullptr);
    // The last subview is drawn on top, so being at the back of the list means covering the
    // storyboard as well.
    EXPECT_EQ(home.subviews().back()->tag, 10) << "above everything else";
    // The first step starts at 1.5 s. The cover is checked 0.05 s before that and, after the next
    // advance, 0.05 s after it.
    stage.host.advance(t0 + 1.45 - stage.host.now());
    EXPECT_NE(home.viewWithTag(10), nullptr);
    stage.host.advance(0.1);
    EXPECT_EQ(home.viewWithTag(10), nullptr);
}

TEST(Storyboard, UnlockOpensTheShopOverThePackRoomWhichReturnsWhenItCloses) {
    for (const auto& layout : kStoryLayouts) {
        HomeStage stage(layout.screen);
        auto& home = stage.home();
        stage.tap(*home.playBtn);
        stage.settle();
        tapPack(stage, 3);
        // Pack 4's last step ends at 7.5 + 0.5 = 8.0 s in every layout and the slide takes 0.2 s
        // more, so at 8.5 s Unlock is on the screen and can be tapped.
        stage.host.advance(8.5);
        auto& story = home.storyboard();
        ASSERT_TRUE(story.SB_unlockBtn);
        platform::Log::Capture log;
        stage.tap(*story.SB_unlockBtn);
        EXPECT_FALSE(log.contains("Pull tab shown")) << "the shop is over the room";
        EXPECT_FALSE(story.SB_view) << layout.name;
        EXPECT_FALSE(story.comic(4));
        EXPECT_EQ(navigationState().gameState, GameState::ShopOpen);
        storeViewController* shop = nullptr;
        // The shop is found by its type among the home view's children; the plain pointer is not
        // used again once the shop has been told to close.
        for (const auto& view : home.subviews())
            if (auto* found = dynamic_cast<storeViewController*>(view.get()))
                shop = found;
        ASSERT_NE(shop, nullptr) << layout.name;
        shop->backStoreBtnTapped();
        stage.settle();
        EXPECT_EQ(navigationState().gameState, GameState::PackRoom) << layout.name;
    }
}

TEST(Storyboard, LeavingForTheBackgroundTearsARunningStoryboardDown) {
    for (const auto& layout : kStoryLayouts) {
        HomeStage stage(layout.screen);
        auto& home = stage.home();
        stage.tap(*home.playBtn);
        stage.settle();
        // Counted before the storyboard opens, so an equal count later shows that no view was left
        // behind.
        int before = HomeStage::viewCount(home);
        tapPack(stage, 2);
        auto& story = home.storyboard();
        ASSERT_TRUE(story.SB_view);
        stage.app->didEnterBackground(platform::Application::shared());
        // The first step ends at 1.0 s on the tablet and 2.0 s on the phones. Running past both
        // shows that a late animation callback does not bring the storyboard back.
        stage.host.advance(2.5); // past the first reported step's end on every layout
        EXPECT_FALSE(story.SB_view) << layout.name;
        EXPECT_FALSE(story.SB_backBtn);
        EXPECT_FALSE(story.SB_unlockBtn);
        EXPECT_FALSE(story.comic(3));
        EXPECT_EQ(HomeStage::viewCount(home), before) << layout.name;
        // The two calls follow the platform's order for a return: foreground first, then active.
        stage.app->willEnterForeground(platform::Application::shared());
        stage.app->didBecomeActive(platform::Application::shared());
        EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
        // A storyboard plays again afterwards.
        tapPack(stage, 2);
        // The same storyboard object is used again, so the teardown must leave it able to start
        // afresh.
        EXPECT_TRUE(story.SB_view) << layout.name;
    }
}
