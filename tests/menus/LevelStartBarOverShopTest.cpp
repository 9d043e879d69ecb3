// The shop opened from a level, from the pause menu or from the promotion: whole over the
// level, and the level-start bar, which stands in the root view above the shop, steps aside
// while the shop is open and shows again, for the rest of its time, when BACK closes the shop.
// Played through the real home screen, level, pause menu, promotion and shop by a finger on the
// manual clock, in the three layouts; a picture of the moment after BACK is written for each
// to level-start-bar/<layout>-<way>.png in the working directory.
#include "HomeStage.h"
#include "support/ShownViews.h"

#include "app/AchievementViewer.h"
#include "gameplay/PauseMenu.h"
#include "gameplay/ShopPromoPopUp.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "shop/storeViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

// The bar stands on the window's root view, unhidden and within its bounds.
bool barShows(const std::shared_ptr<AchievementViewer>& bar) {
    platform::View* root = bar && bar->bgView ? bar->bgView->superview() : nullptr;
    return root && !bar->bgView->isHidden() && bar->bgView->frame().intersects(root->bounds());
}

struct ShopWay {
    const char* name;
    /// Opens the shop from level 1 in play, past its zoom.
    std::function<void(HomeStage&, GamePlayViewController&)> open;
    /// The state BACK returns to.
    GameState afterBack;
};

void openFromPauseMenu(HomeStage& stage, GamePlayViewController& screen) {
    stage.tap(*screen.pauseButton());
    stage.host.advance(0.3);
    ASSERT_EQ(navigationState().gameState, GameState::Paused);
    stage.tap(*screen.pauseMenu().shopButton());
}

void openFromPromotion(HomeStage& stage, GamePlayViewController& screen) {
    // The fifth restart in a row offers the shop; every restart brings the bar anew.
    for (int i = 0; i < 5; ++i)
        stage.tap(*screen.retryButton());
    stage.host.advance(0.8); // the fade, then the pop-up's bounce
    ASSERT_TRUE(screen.promoPopUp().isOpen());
    stage.tap(*screen.promoPopUp().shopButton());
}

const ShopWay kShopWays[] = {{"pause-menu", openFromPauseMenu, GameState::Paused},
                             {"promotion", openFromPromotion, GameState::Playing}};

// The shop's board: the largest picture among its own views (the list's pictures lie in it).
const platform::ImageView* boardOf(storeViewController& shop) {
    const platform::ImageView* board = nullptr;
    for (const auto& child : shop.subviews())
        if (auto* image = dynamic_cast<const platform::ImageView*>(child.get());
            image && (!board || image->frame().width() * image->frame().height() >
                                    board->frame().width() * board->frame().height()))
            board = image;
    return board;
}

} // namespace

// Whichever way it opens, the shop is the layout's own: its dimming covers the whole window,
// its board stands in the middle, and every row with its price and BUY plank shows inside
// the board.
TEST(ShopFromALevel, IsWholeEitherWayInEveryLayout) {
    for (const auto& layout : kHomeLayouts)
        for (const auto& way : kShopWays) {
            SCOPED_TRACE(std::string(layout.name) + ", " + way.name);
            HomeStage stage(layout.screen);
            auto* screen = stage.playFirstLevel();
            ASSERT_NE(screen, nullptr);
            stage.host.advance(3.0);
            way.open(stage, *screen);
            stage.host.advance(0.5);
            auto* shop = HomeStage::findIn<storeViewController>(*screen);
            ASSERT_NE(shop, nullptr) << "no shop opened";
            platform::Rect window = stage.host.window().bounds();

            auto dimmed = onscreen::shownRect(*shop);
            ASSERT_TRUE(dimmed);
            EXPECT_GT(shop->backgroundColor().alpha, 0.0) << "the shop dims what lies below";
            EXPECT_TRUE(dimmed->contains(window))
                << "the dimming ends at " << dimmed->maxX() << " of " << window.width();

            const platform::ImageView* board = boardOf(*shop);
            ASSERT_NE(board, nullptr);
            auto boardRect = onscreen::shownRect(*board);
            ASSERT_TRUE(boardRect);
            EXPECT_NEAR(boardRect->midX(), window.midX(), 1.0) << "the board is off centre";

            auto& list = *shop->storeRows().storeScrollView;
            int rows = 0;
            onscreen::forEachShown(list, [&](const platform::View& v) {
                if (&v == &list)
                    return;
                rows += dynamic_cast<const platform::Button*>(&v) ? 1 : 0;
                EXPECT_TRUE(boardRect->contains(*onscreen::shownRect(v)))
                    << onscreen::describe(v) << " stands past the board's frame, which ends at "
                    << boardRect->maxX();
            });
            EXPECT_GT(rows, 0) << "no row shows";
        }
}

TEST(LevelStartBarOverShop, BackFromEitherShopShowsTheBarForTheRestOfItsTime) {
    std::filesystem::create_directories("level-start-bar");
    for (const auto& layout : kHomeLayouts)
        for (const auto& way : kShopWays) {
            SCOPED_TRACE(std::string(layout.name) + ", " + way.name);
            HomeStage stage(layout.screen);
            auto* screen = stage.playFirstLevel();
            ASSERT_NE(screen, nullptr);
            stage.host.advance(3.0); // the zoom ends at 2.5 s and the bar slides in
            ASSERT_EQ(navigationState().gameState, GameState::Playing);
            ASSERT_TRUE(barShows(screen->achievementBar())) << "level 1 starts with its bar";

            way.open(stage, *screen);
            stage.host.advance(0.5);
            auto* shop = HomeStage::findIn<storeViewController>(*screen);
            ASSERT_NE(shop, nullptr) << "no shop opened";
            auto bar = screen->achievementBar();
            ASSERT_TRUE(bar && bar->bgView) << "the bar's time is not up yet";
            EXPECT_TRUE(bar->bgView->isHidden()) << "the bar stands over the shop";

            ASSERT_NE(HomeStage::shopBack(*shop), nullptr);
            stage.tap(*HomeStage::shopBack(*shop));
            stage.host.advance(0.1);
            EXPECT_EQ(HomeStage::findIn<storeViewController>(*screen), nullptr)
                << "the shop stayed";
            EXPECT_EQ(navigationState().gameState, way.afterBack);
            EXPECT_EQ(screen->achievementBar(), bar) << "the same bar, not a new one";
            EXPECT_TRUE(barShows(screen->achievementBar())) << "BACK left the bar hidden";
            std::filesystem::path picture = std::filesystem::path("level-start-bar") /
                                            (std::string(layout.name) + "-" + way.name + ".png");
            EXPECT_TRUE(stage.host.writeSnapshot(picture));

            // Its time runs out as it would have without the shop: it slides away and goes.
            stage.host.advance(AchievementViewer::kStayDuration +
                               2 * AchievementViewer::kSlideDuration);
            EXPECT_EQ(screen->achievementBar(), nullptr);
        }
}
