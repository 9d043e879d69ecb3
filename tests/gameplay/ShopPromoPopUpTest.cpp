// The shop promotion on the real gameplay screen: it opens after the fifth restart in a
// row, and its buttons close it, open the shop or keep it away for the rest of the run.
#include "NavigationStage.h"

#include "app/AchievementViewer.h"
#include "gameplay/LevelHints.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shared/SessionClock.h"

namespace {

struct Promotion : NavigationStage {
    explicit Promotion(int level = 1, const platform::Screen& s = platform::Screen::tablet())
        : NavigationStage(level, s) {}
    /// Restarts with the retry button `n` times and lets the last start's fade end.
    void retries(int n) {
        for (int i = 0; i < n; ++i)
            tapButton(screen->retryButton());
        host.advance(0.4);
    }
    ShopPromoPopUp& promo() { return screen->promoPopUp(); }
    bool shown() const {
        platform::View* view = screen->promoPopUp().view();
        return view->superview() == screen.get() && !view->isHidden();
    }
};

class PromotionLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PromotionLayouts, TheFifthRestartInARowOpensItAndContinueClosesIt) {
    Promotion stage(1, GetParam().screen);
    bool tablet = stage.screen->deviceLayout() == DeviceLayout::Tablet;
    stage.retries(4);
    EXPECT_FALSE(stage.shown());
    stage.retries(1);
    ASSERT_TRUE(stage.shown());
    EXPECT_EQ(navigationState().gameState, GameState::PromoPopupOpen);
    EXPECT_TRUE(stage.backdropShown());
    EXPECT_EQ(promoPopupState().consecutiveReplays, 0);
    const double sizes[3] = {tablet ? 40.0 : 20.0, tablet ? 28.0 : 14.0, tablet ? 22.0 : 11.0};
    auto labels = stage.promo().labels();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(labels[i]->font, platform::Font::named("The Great Escape", sizes[i])) << i;
    // The planks' titles in the outline face, Continue smaller than Shop.
    auto buttons = stage.promo().titledButtons();
    EXPECT_EQ(buttons[0]->titleLabel().font,
              platform::Font::named("Cheri Liney", tablet ? 24 : 12));
    EXPECT_EQ(buttons[1]->titleLabel().font,
              platform::Font::named("Cheri Liney", tablet ? 19 : 10));
    EXPECT_EQ(buttons[0]->titleColor(platform::ControlState::Normal),
              (platform::Color{0.513726, 0.0784314, 0, 1}));

    stage.host.advance(0.5); // the bounce
    b2Vec2 held = stage.jar()->GetPosition();
    stage.ticks(20);
    EXPECT_EQ(stage.jar()->GetPosition(), held) << "the world stands while it is open";
    stage.tapButton(stage.promo().continueButton());
    EXPECT_FALSE(stage.shown());
    EXPECT_FALSE(stage.backdropShown());
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
}

// The level's hint stands where the pop-up's top edge would cut it: it waits under the
// pop-up and comes back with the level.
TEST_P(PromotionLayouts, TheLevelsHintWaitsWhileItIsOpen) {
    Promotion stage(1, GetParam().screen);
    stage.retries(4);
    platform::Label* hint = stage.screen->levelHints().instLabel();
    ASSERT_TRUE(hint);
    EXPECT_FALSE(hint->isHidden());
    stage.retries(1);
    ASSERT_TRUE(stage.shown());
    hint = stage.screen->levelHints().instLabel();
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isHidden());
    stage.host.advance(0.5);
    stage.tapButton(stage.promo().continueButton());
    EXPECT_FALSE(hint->isHidden());
}

// The level-start bar stands in the window above the pop-up's dimming backdrop: it waits
// while the pop-up is open and comes back with the level.
TEST_P(PromotionLayouts, TheLevelStartBarWaitsWhileItIsOpen) {
    Promotion stage(1, GetParam().screen);
    stage.retries(5);
    ASSERT_TRUE(stage.shown());
    const auto& bar = stage.screen->achievementBar();
    ASSERT_TRUE(bar && bar->bgView) << "level 1 starts with its achievement bar";
    auto shown = bar->bgView;
    EXPECT_TRUE(shown->isHidden());
    stage.host.advance(0.5);
    stage.tapButton(stage.promo().continueButton());
    EXPECT_FALSE(shown->isHidden());
}

TEST_P(PromotionLayouts, ItsShopButtonOpensTheShopThatReturnsToPlay) {
    Promotion stage(1, GetParam().screen);
    stage.retries(5);
    ASSERT_TRUE(stage.shown());
    stage.host.advance(0.5);
    stage.tapButton(stage.promo().shopButton());
    EXPECT_FALSE(stage.shown());
    ASSERT_EQ(stage.exits.names(), std::vector<std::string>{"loadStoreView"});
    // The level-start bar stands in the window: it stays out of sight over the shop.
    const auto& bar = stage.screen->achievementBar();
    ASSERT_TRUE(bar && bar->bgView);
    EXPECT_TRUE(bar->bgView->isHidden());
    // The layout's own shop, as from the pause menu.
    const char* files[] = {"storeViewController_ipad", "storeViewController",
                           "storeViewController5"};
    EXPECT_EQ(stage.exits.calls[0].file, files[static_cast<int>(stage.screen->deviceLayout())]);
    EXPECT_EQ(stage.exits.calls[0].previous, GameState::Playing);
    EXPECT_EQ(navigationState().gameState, GameState::ShopOpen);
    stage.exits.closeShop();
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
    EXPECT_FALSE(bar->bgView->isHidden()) << "the bar shows for the rest of its time";
}

INSTANTIATE_TEST_SUITE_P(Layouts, PromotionLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Promotion, TheTickBoxTogglesAndTickedKeepsItAwayForTheRun) {
    Promotion stage;
    stage.retries(5);
    ASSERT_TRUE(stage.shown());
    stage.host.advance(0.5);
    platform::Button* box = stage.promo().dontShowButton();
    stage.tapButton(box);
    EXPECT_TRUE(promoPopupOptOut());
    EXPECT_EQ(box->image(platform::ControlState::Normal)->name(), "Check Box 2@2x.png");
    stage.tapButton(box);
    EXPECT_FALSE(promoPopupOptOut());
    EXPECT_EQ(box->image(platform::ControlState::Normal)->name(), "Check Box 1@2x.png");
    EXPECT_TRUE(stage.shown()) << "the box does not close it";
    stage.tapButton(box);
    stage.tapButton(stage.promo().continueButton());
    stage.retries(5);
    EXPECT_FALSE(stage.shown());
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
}

TEST(Promotion, NeverOpensOverThePauseMenu) {
    Promotion stage;
    stage.retries(4);
    // The fifth start's fade ends while the game is paused.
    stage.tapButton(stage.screen->retryButton());
    stage.tapButton(stage.screen->pauseButton());
    stage.host.advance(0.5);
    EXPECT_FALSE(stage.shown());
    EXPECT_EQ(navigationState().gameState, GameState::Paused);
    stage.tapButton(stage.pause().continueButton());
    stage.host.advance(0.2);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
    EXPECT_FALSE(stage.backdropShown());
}

TEST(Promotion, NeverOpensInTheRewardPack) {
    Promotion stage(97);
    stage.retries(5);
    EXPECT_FALSE(stage.shown());
    EXPECT_EQ(navigationState().gameState, GameState::PlayingRewardLevel);
}

} // namespace
