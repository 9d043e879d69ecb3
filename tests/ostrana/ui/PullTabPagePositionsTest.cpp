// Where the pull tab's page stands (at rest and off stage) and how far the full panel comes
// out, by edge, orientation and one- or two-stage mode: a table over a theme of our own
// numbers, then the game's theme against the local service, landscape as the game is.

#include "PullTabTestSupport.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

using pulltabtest::TabFixture;
using Tab = OvPullTabViewController;
using platform::AffineTransform;
using platform::Value;

namespace {

// A phone configuration: content 300 x 200, border and tab 4 + 20, full panel 230.
OvSkinnedView::Skin positionsConfig() {
    return std::make_shared<const Value>(*platform::Json::parse(R"({"iPhone": {
        "contentwidth": 300, "contentheight": 200, "bordersize": 4, "tabsize": 20,
        "translations": {"offscreen": 0, "tabvisible": 20, "news": 50, "fullvisibility": 230}}})"));
}

// A pull tab from `edge` with that configuration (its tab skins are not in the theme: only
// its geometry is asked for).
std::shared_ptr<Tab> positionsTab(platform::Window& window, int edge, bool twoStage) {
    return Tab::initWithDelegate("positions_landscape", "positions_portrait", window, edge,
                                 Tab::TabVisible, nullptr, positionsConfig(), twoStage);
}

AffineTransform positionsMove(double x, double y) {
    return AffineTransform::makeTranslation(x, y);
}

AffineTransform positionsSqueeze(double sx, double sy, double x, double y) {
    return {sx, 0, 0, sy, x, y};
}

void expectSameTransform(const AffineTransform& got, const AffineTransform& want) {
    EXPECT_NEAR(got.a, want.a, 1e-12);
    EXPECT_NEAR(got.b, want.b, 1e-12);
    EXPECT_NEAR(got.c, want.c, 1e-12);
    EXPECT_NEAR(got.d, want.d, 1e-12);
    EXPECT_NEAR(got.tx, want.tx, 1e-9);
    EXPECT_NEAR(got.ty, want.ty, 1e-9);
}

// Runs `check` on a tab of each case's edge and stage, in both orientations of the case's
// kind (portrait 1 and 2, landscape 3 and 4).
template <class Case, std::size_t N, class Check>
void inEachOrientation(platform::Window& window, const Case (&cases)[N], Check check) {
    auto& session = OvPrivateSession::sharedInstance();
    for (const auto& c : cases) {
        auto tab = positionsTab(window, c.edge, c.twoStage);
        for (int orientation : c.portrait ? std::vector<int>{1, 2} : std::vector<int>{3, 4}) {
            SCOPED_TRACE(testing::Message() << "edge " << c.edge << ", orientation " << orientation
                                            << (c.twoStage ? ", two-stage" : ", one-stage"));
            session.setCurrentDeviceOrientation(orientation);
            check(*tab, c);
        }
        tab->deactivateWithAnimation(false);
    }
}

} // namespace

TEST(PullTabPagePositions, EachEdgeOrientationAndStageRestsAndSendsOffItsPage) {
    TabFixture f;
    platform::Log::Capture quiet; // the missing tab skins are said; not what is tested here
    // cw 300, ch 200, bt 24. The squeezes' margins are worked out in single precision:
    // 1 - 0.9 is 0.10000002384185791 and 1 - 0.92 is 0.079999983310699463 there.
    const double across = 10.000002384185791015625; // (1 - 0.9) * 200 / 2
    const double right = 13.9999949932098388671875; // (1 - 0.92) * 300 - 10
    const double left = -18.9999949932098388671875; // 5 - (1 - 0.92) * 300
    const AffineTransform none = AffineTransform::identity();
    struct Case {
        int edge;
        bool portrait;
        bool twoStage;
        AffineTransform rest, off;
    };
    const Case cases[] = {
        // At home: the page rests behind the handle and leaves across the panel.
        {Tab::Bottom, true, false, positionsMove(0, 24), positionsMove(0, 224)},
        {Tab::Bottom, true, true, positionsMove(0, 24), positionsMove(0, 224)},
        {Tab::Top, true, false, none, positionsMove(0, -224)},
        {Tab::Top, true, true, none, positionsMove(0, -224)},
        {Tab::Right, false, false, positionsMove(24, 0), positionsMove(324, 0)},
        {Tab::Right, false, true, positionsMove(24, 0), positionsMove(324, 0)},
        {Tab::Left, false, false, none, positionsMove(-324, 0)},
        {Tab::Left, false, true, none, positionsMove(-324, 0)},
        // Turned across the edge, two-stage: squeezed into the content's size.
        {Tab::Bottom, false, true, positionsSqueeze(1, 0.9, 0, across),
         positionsSqueeze(1, 0.9, 0, 200)},
        {Tab::Top, false, true, positionsSqueeze(1, 0.9, 0, -across),
         positionsSqueeze(1, 0.9, 0, -200)},
        {Tab::Right, true, true, positionsSqueeze(0.92, 1, right, 0),
         positionsSqueeze(0.92, 1, 300, 0)},
        {Tab::Left, true, true, positionsSqueeze(0.92, 1, left, 0),
         positionsSqueeze(0.92, 1, -300, 0)},
        // Turned across the edge, one-stage: as at home (why: the test of the game's own tab
        // below).
        {Tab::Bottom, false, false, positionsMove(0, 24), positionsMove(0, 224)},
        {Tab::Top, false, false, none, positionsMove(0, -224)},
        {Tab::Right, true, false, positionsMove(24, 0), positionsMove(324, 0)},
        {Tab::Left, true, false, none, positionsMove(-324, 0)},
        // No edge of the four: no move.
        {7, true, true, none, none},
        {7, false, false, none, none},
    };
    inEachOrientation(*f.window, cases, [](Tab& tab, const auto& c) {
        expectSameTransform(tab.transformForAnimation(true), c.rest);
        expectSameTransform(tab.transformForAnimation(false), c.off);
    });
}

TEST(PullTabPagePositions, TheFullPanelComesOutByTheContentsHeightOnlyWhenSqueezed) {
    TabFixture f;
    platform::Log::Capture quiet;
    struct Case {
        int edge;
        bool portrait;
        bool twoStage;
        platform::Point offset;
    };
    const Case cases[] = {
        // At home, either stage: the "fullvisibility" translation.
        {Tab::Bottom, true, false, {0, 230}},
        {Tab::Bottom, true, true, {0, 230}},
        {Tab::Top, true, true, {0, -230}},
        {Tab::Right, false, true, {230, 0}},
        {Tab::Left, false, false, {-230, 0}},
        // Across the edge, two-stage: the content's height, whichever the edge.
        {Tab::Bottom, false, true, {0, 200}},
        {Tab::Top, false, true, {0, -200}},
        {Tab::Right, true, true, {200, 0}},
        {Tab::Left, true, true, {-200, 0}},
        // Across the edge, one-stage: as at home.
        {Tab::Bottom, false, false, {0, 230}},
        {Tab::Top, false, false, {0, -230}},
        {Tab::Right, true, false, {230, 0}},
        {Tab::Left, true, false, {-230, 0}},
    };
    inEachOrientation(*f.window, cases, [](Tab& tab, const auto& c) {
        EXPECT_EQ(tab.offsetForState(Tab::FullVisibility), c.offset);
    });
}

// The game's tab is one-stage on the bottom edge, and the game is landscape: across its
// edge. Pulled out by the content's height with its page resting a content height further
// down (where the page waits off stage), the panel would open with the page wholly below
// the window; at its home positions the whole page shows above the window's bottom edge.
TEST(PullTabPagePositions, TheGamesOneStageTabShowsItsWholePageInLandscape) {
    for (const auto& screen :
         {platform::Screen::tablet(), platform::Screen::phone(), platform::Screen::tallPhone()}) {
        SCOPED_TRACE(screen.bounds().width());
        TabFixture f(screen);
        f.servePage("newsfeed.ouid", pulltabtest::newsFeed(1));
        std::string story = f.servePage("story.ouid", R"({"groups": [{"items": [
            {"type": "list_item", "text": "The whole story"}]}]})");
        auto& tab = f.activateAndShow();
        ASSERT_FALSE(tab.twoStageMode());
        ASSERT_TRUE(tab.isAcrossEdge());
        Value link = Value::dictionary();
        link.set("url", story);
        platform::NotificationCenter::defaultCenter().post(
            OvNavControllerBase::kTableLinkNotification, tab.primaryViewController(), link);
        ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
            f.host.advance(0.05);
            return tab.urlHistoryCount() == 2 && !tab.incomingViewController();
        }));
        f.host.advance(0.6);
        ASSERT_EQ(tab.state(), Tab::FullVisibility);

        platform::Rect content = tab.contentRectFromThemeFile();
        platform::Rect window = f.window->bounds();
        platform::Rect page = tab.primaryViewController()->view()->convertRectTo(
            tab.primaryViewController()->view()->bounds(), nullptr);
        EXPECT_DOUBLE_EQ(f.tabViewLift(), f.translation("fullvisibility"));
        EXPECT_DOUBLE_EQ(page.height(), content.height()) << "not squeezed";
        EXPECT_GE(page.minY(), 0);
        EXPECT_LE(page.maxY(), window.maxY()) << "the whole page shows";
        EXPECT_GT(page.minY(), tab.shownPullTabView()->frame().minY()) << "below the handle";
    }
}

// The leaderboard tab is two-stage: in landscape its panel comes out by the content's height
// and its page is squeezed to nine tenths of that, below the handle.
TEST(PullTabPagePositions, ATwoStageTabSqueezesItsPageIntoTheLandscapePanel) {
    TabFixture f(platform::Screen::tablet());
    f.servePage("leaderboard_global.ouid", R"({"groups": [{"items": [
        {"type": "list_item", "text": "Row"}]}]})");
    OvSessionInterfaceControl::activateOstranaPullTabOnLeaderboardWithId("5", 0, false);
    Tab* tab = f.tab();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->twoStageMode());
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        f.host.advance(0.05);
        return tab->state() == Tab::FullVisibility && tab->primaryViewController();
    }));
    f.host.advance(0.6);
    platform::Rect content = tab->contentRectFromThemeFile(); // 608 x 480 on the tablet
    EXPECT_DOUBLE_EQ(f.tabViewLift(), content.height());
    auto& page = *tab->primaryViewController()->view();
    platform::Rect shown = page.convertRectTo(page.bounds(), nullptr);
    EXPECT_NEAR(shown.height(), 0.9 * content.height(), 1e-6);
    EXPECT_NEAR(shown.maxY(), f.window->bounds().maxY(), 1e-3) << "down to the window's edge";
    double handleBottom =
        tab->shownPullTabView()->frame().minY() + tab->borderAndTabSizeFromThemeFile();
    EXPECT_GE(shown.minY(), handleBottom) << "below the handle";
}
