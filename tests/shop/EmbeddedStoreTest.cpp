// The shop inside the level-complete view of a level won on the real gameplay screen.
#include "ShopStage.h"

#include "app/AudioPlayerController.h"
#include "gameplay/LevelCompleteView.h"
#include "platform/media/SoundEngine.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/services/ProgressHud.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shop/EmbeddedStore.h"

#include <gtest/gtest.h>

namespace {

using shoptest::progressFile;
using shoptest::seedProgress;

// A won level 1 (three stars pay 75 shells) with `shells` in the balance before the win.
struct WonLevel : WinStage {
    explicit WonLevel(const platform::Screen& s = platform::Screen::tablet(), int shells = 0)
        : WinStage(1, s) {
        // The order matters: the balance must be in the progress file before land() wins the
        // level, as the win adds its 75 shells to it. With 100 seeded the panel shows 175. The 30
        // ticks give the level-complete view time to settle.
        seedProgress({{"shell.Count", shells}});
        land();
        ticks(30);
    }
    EmbeddedStore& store() { return screen->embeddedStore(); }
    const LevelCompleteView& results() { return screen->resultsView(); }
};

// One screen with the geometry it should give. panelCentre.x is half the screen width and doubles
// as the tests' sign of the device: 512 is the tablet, 240 the phone, 284 the tall phone.
struct LayoutCase {
    const char* name;
    platform::Screen (*screen)();
    platform::Point panelCentre; // y: 0 for half the panel's height
    platform::Rect scroll;
    platform::Size content;
    platform::Rect downPanel;
    const char* downImage;
    double balanceSize;
};

// On both phones the content is as tall as the scroll view, 850 points, while the tablet's 1450
// points do not fit its 600 and have to be scrolled.
const LayoutCase kLayouts[] = {
    {"Tablet",
     &platform::Screen::tablet,
     {512, 1000},
     // From 480 points down the panel, on under the wooden strip at 659.
     platform::Rect::make(340, 480, 380, 600),
     {380, 1450},
     platform::Rect::make(248, 659, 569, 223),
     "withStorePanel2@2x.png",
     24},
    {"Phone",
     &platform::Screen::phone,
     {240, 0},
     platform::Rect::make(55, 280, 370, 850),
     {235, 850},
     platform::Rect::make(-17, 320, 569, 223),
     "withStorePanel2.png",
     17},
    {"TallPhone",
     &platform::Screen::tallPhone,
     {284, 0},
     platform::Rect::make(55, 280, 370, 850),
     {235, 850},
     platform::Rect::make(-17, 320, 569, 223),
     "withStorePanel2.png",
     17},
};

class EmbeddedInLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EmbeddedInLayout, AWonLevelShowsTheShopBelowThePanelWithTheNewBalance) {
    const auto& c = GetParam();
    WonLevel level(c.screen(), 100);
    auto& rows = level.store().storeRows();
    platform::View* panel = level.results().panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(rows.storeScrollView);
    // The list hangs in the panel and moves with it, whereas the two strip images checked below
    // are children of the level-complete view and are not carried along.
    EXPECT_EQ(rows.storeScrollView->superview(), panel);
    EXPECT_EQ(rows.storeScrollView->frame(), c.scroll);
    EXPECT_EQ(rows.storeScrollView->contentSize(), c.content);
    EXPECT_FALSE(rows.storeScrollView->isHidden());
    // A centre at half the height puts the panel's top edge at the top of its superview.
    double y = c.panelCentre.y > 0 ? c.panelCentre.y : panel->bounds().size.height / 2;
    EXPECT_EQ(panel->center(), (platform::Point{c.panelCentre.x, y}));
    EXPECT_EQ(rows.scoreLabel->text, "175") << "the balance with the win's shells";
    EXPECT_EQ(rows.scoreLabel->font.size, c.balanceSize);
    auto* down = level.store().panelImage(false);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->superview(), level.results().view());
    EXPECT_EQ(down->frame(), c.downPanel);
    EXPECT_EQ(down->image()->name(), c.downImage);
    EXPECT_EQ(level.store().panelImage(true)->superview(), level.results().view());
    auto* button = level.store().upDownButton();
    bool tablet = c.panelCentre.x == 512;
    // Only the tablet offers sliding; the button exists on the phones too, but hidden.
    EXPECT_EQ(button->isHidden(), !tablet);
    EXPECT_EQ(button->backgroundImage(platform::ControlState::Normal)->name(),
              tablet ? "Down Button@2x.png" : "Up button.png");
    EXPECT_EQ(level.store().storeUpDownbtnCount, 0);
}

// The copy's notice stays at the 480-point centre on both phones; the refusal moves.
TEST_P(EmbeddedInLayout, ItsPopUpsLieOnTheGameplayScreen) {
    const auto& c = GetParam();
    WonLevel level(c.screen(), 0); // 75 shells after the win: too few for anything
    auto& popUps = level.store().storePopUps();
    level.store().storeBuying().buy(StoreItem::Shield);
    ASSERT_TRUE(popUps.isShown());
    EXPECT_EQ(popUps.popUp->superview(), level.screen.get());
    double refusalX = c.panelCentre.x == 284 ? 284 : c.panelCentre.x == 240 ? 240 : 512;
    EXPECT_DOUBLE_EQ(popUps.popUp->center().x, refusalX);
    level.store().storeBuying().NOBtnTapped();
    EXPECT_FALSE(popUps.isShown());

    // Raising the stored balance under the running shop is enough to make the next purchase
    // affordable, so no new win is needed here.
    seedProgress({{"shell.Count", 600}});
    level.store().storeBuying().buy(StoreItem::Stamp1);
    level.ticks(30);
    ASSERT_TRUE(popUps.isShown());
    EXPECT_EQ(popUps.popUPText->text, "Downloaded!");
    EXPECT_DOUBLE_EQ(popUps.popUp->center().x, c.panelCentre.x == 512 ? 512 : 240);
    level.store().storeBuying().OKBtnAlertTapped();
    EXPECT_FALSE(popUps.isShown());
    EXPECT_FALSE(level.results().panel()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Layouts, EmbeddedInLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmbeddedStore, BuyingUpdatesTheProgressFileAndThePanelsBalance) {
    // 425 plus the win's 75 is 500, exactly the price of the holy water, so the balance ends at 0
    // and shows that the last shell can be spent.
    WonLevel level(platform::Screen::tablet(), 425);
    auto& rows = level.store().storeRows();
    EXPECT_EQ(rows.scoreLabel->text, "500");
    auto& row = rows.row(StoreItem::HolyWater);
    // The player slides the panel up to the shop and taps the row.
    level.host.tap(testsupport::TestHost::centerInWindow(*level.store().upDownButton()));
    // The panel takes no touches while it slides, so the tap on the row has to wait until the
    // slide is over.
    level.ticks(30);
    level.host.tap(testsupport::TestHost::centerInWindow(*row.button));
    level.ticks(6);
    EXPECT_EQ(rows.scoreLabel->text, "0");
    EXPECT_EQ(row.count->text, "1");
    auto file = progressFile();
    EXPECT_EQ(leaf(file, "shell.Count"), 0);
    EXPECT_EQ(leaf(file, "holywater.Count"), 1);
    EXPECT_EQ(leaf(file, "Achievement.Holywater"), 1);
}

// On the tablet the level-complete view lies on the dark backdrop; a pop-up of its shop takes
// the backdrop and, closed, lays it back just under the view, however many pop-ups came.
TEST(EmbeddedStore, APopUpGivesTheLevelCompleteViewItsBackdropBack) {
    WonLevel level(platform::Screen::tablet(), 0);
    auto& backdrop = sharedServices().popupBackdrop;
    ASSERT_TRUE(backdrop);
    platform::View* screen = level.screen.get();
    // Subviews are held from back to front, so the entry right after the backdrop is the view
    // drawn next above it. The comparison of at + 1 with the end keeps a backdrop that comes last
    // from being read past the end.
    auto below = [&]() {
        const auto& views = screen->subviews();
        auto at = std::find(views.begin(), views.end(), backdrop);
        return at != views.end() && at + 1 != views.end() &&
               (at + 1)->get() == level.results().view();
    };
    ASSERT_TRUE(below()) << "the won level lies on the backdrop";
    auto& popUps = level.store().storePopUps();
    // The second round starts from what the first left behind, so a backdrop lost or put back at
    // the wrong depth would show there too.
    for (int round = 0; round < 2; ++round) {
        level.store().storeBuying().buy(StoreItem::Shield); // 75 shells: too few
        ASSERT_TRUE(popUps.isShown());
        EXPECT_EQ(backdrop->superview(), screen);
        level.ticks(30); // the pop-up's bounce
        level.host.tap(testsupport::TestHost::centerInWindow(*popUps.NOBtn));
        level.ticks(6);
        EXPECT_FALSE(popUps.isShown());
        EXPECT_EQ(backdrop->superview(), screen) << "round " << round;
        EXPECT_TRUE(below()) << "round " << round;
    }
}

TEST(EmbeddedStore, SlidingUpAndDownTwiceEndsWhereItStarted) {
    WonLevel level;
    platform::View* panel = level.results().panel();
    platform::Point start = panel->center();
    auto& store = level.store();
    auto* button = store.upDownButton();
    // The count keeps growing and its parity gives the position: odd is up, 240 points higher,
    // even is down at the start again. Four slides therefore cover both directions twice.
    for (int slide = 1; slide <= 4; ++slide) {
        store.storeUpDownBtnTapped();
        EXPECT_FALSE(panel->userInteractionEnabled) << "no touches while it slides";
        EXPECT_EQ(button->backgroundImage(platform::ControlState::Normal)->name(),
                  slide % 2 ? "Up button@2x.png" : "Down Button@2x.png");
        level.ticks(30);
        EXPECT_TRUE(panel->userInteractionEnabled);
        EXPECT_EQ(store.storeUpDownbtnCount, slide);
        EXPECT_DOUBLE_EQ(panel->center().y, start.y - (slide % 2 ? 240 : 0));
        auto* list = store.storeRows().storeScrollView.get();
        EXPECT_EQ(list->frame(), platform::Rect::make(340, 480, 380, 600));
        // The list keeps its frame inside the panel; only its content height changes, to 1450
        // points after sliding up and 1850 after sliding down.
        EXPECT_EQ(list->contentSize(), (platform::Size{380, slide % 2 ? 1450.0 : 1850.0}));
    }
    EXPECT_EQ(panel->center(), start);
}

// Scrolled as far as it goes, the list shows its last row whole above the wooden strip, with
// the panel down and slid up.
TEST(EmbeddedStore, ScrolledToItsEndTheListShowsItsLastRowAboveTheStrip) {
    WonLevel level;
    auto& store = level.store();
    auto* list = store.storeRows().storeScrollView.get();
    auto* last = store.storeRows().row(StoreItem::Movie).button.get();
    ASSERT_TRUE(last);
    double strip = store.panelImage(false)->frame().minY();
    for (int slide = 0; slide < 2; ++slide) {
        // The furthest offset is the content height minus the visible height, 1450 - 600 = 850 in
        // the first round.
        list->setContentOffset({0, list->contentSize().height - list->bounds().height()});
        // Row and list are both converted to window coordinates, since the row lies in a scrolled
        // list in a sliding panel and its own frame says nothing about its place on the screen.
        platform::Rect row = last->convertRectTo(last->bounds(), nullptr);
        EXPECT_LE(row.maxY(), strip) << "slides " << slide;
        EXPECT_GE(row.minY(), list->convertRectTo(list->bounds(), nullptr).minY())
            << "slides " << slide;
        store.storeUpDownBtnTapped();
        level.ticks(30);
    }
}

TEST(EmbeddedStore, OnTheTabletNoRowTakesATapUnderTheWoodenStrip) {
    WonLevel level;
    auto* list = level.store().storeRows().storeScrollView.get();
    platform::Rect strip = level.store().panelImage(false)->frame();
    // The shield's row lies under the strip at rest; a tap on the strip's wood beside the
    // slide button reaches no row of the list.
    platform::Point onWood{strip.minX() + 140, strip.minY() + 40};
    // hitTest gives the innermost view, so the loop climbs through the superviews to catch a row,
    // or a part of one, that belongs to the list. The point is (248 + 140, 659 + 40) = (388, 699).
    auto* hit = level.host.window().hitTest(onWood);
    for (auto* v = hit; v; v = v->superview())
        EXPECT_NE(v, list) << "a row under the strip took the tap";
}

TEST(EmbeddedStore, ReplayTakesItsScrollViewAndPanelsAwayAndTheTeardownEverything) {
    WonLevel level(platform::Screen::phone());
    auto& store = level.store();
    // A copy of the pointer keeps the scroll view alive, so its superview can still be checked
    // after the store has let go of it.
    auto scroll = store.storeRows().storeScrollView;
    store.removeForNextLevel();
    EXPECT_EQ(scroll->superview(), nullptr);
    EXPECT_EQ(store.panelImage(false), nullptr);
    EXPECT_EQ(store.panelImage(true), nullptr);
    store.removeForNextLevel(); // a second time finds nothing to do

    // The store object is still there after the teardown and can be asked; what must be gone is
    // what it held: the list, the balance label and the slide button.
    level.screen->destroyGameScreen();
    EXPECT_EQ(store.storeRows().storeScrollView, nullptr);
    EXPECT_EQ(store.storeRows().scoreLabel, nullptr);
    EXPECT_EQ(store.upDownButton(), nullptr);
}

} // namespace
