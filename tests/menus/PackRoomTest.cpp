// The pack room: locks, badges and the star total from the progress and pack files, the
// paging alphas and the pulse, the reward pack's message, and scrolling to the current pack.
#include "HomeStage.h"

#include "app/ProgressStore.h"
#include "menus/HomePopUp.h"
#include "platform/animation/Layer.h"
#include "platform/present/TextMetrics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shared/ProgressMirror.h"
#include "shared/ProgressRecord.h"

#include <gtest/gtest.h>

namespace {

// These tests drive the pack room from stored progress to what the player sees: pack and progress
// records go in, and button pictures, star texts, alphas and the navigation state come out. A test
// builds a stage, writes progress if it needs any, enters the room through the play button and
// then reads the views or taps packs. Packs count from 0 in calls and from 1 in picture names, so
// pack 1 shows "PackBtn2". Navigation state, the progress mirror and the popup backdrop are shared
// by the whole program rather than owned by the room, so a test sets or reads them directly.
void writePack(int pack, int levels, int halfStars) {
    auto root = ProgressStore::defaultPackFile();
    for (int level = 1; level <= levels; ++level)
        root.set(ProgressStore::levelKey(level), halfStars);
    ASSERT_TRUE(ProgressStore::writePackFile(pack, root));
}

// Finds a pack's badge among the scroll view's direct subviews by its tag, the pack plus 100, so
// pack 2 is sought under 102. Null means that no view carries the tag or that the view is not a
// button; the tests use it to show that a badge is absent. The view tree keeps ownership of the
// result.
platform::Button* badge(HomeViewController& home, int pack) {
    for (const auto& view : home.packScroll->subviews())
        if (view->tag == pack + 100)
            return dynamic_cast<platform::Button*>(view.get());
    return nullptr;
}

void openRoom(HomeStage& stage) {
    stage.tap(*stage.home().playBtn);
    stage.settle();
}

} // namespace

TEST(PackRoom, AFreshInstallationShowsLocksBadgesAndAnEvenZeroTotal) {
    for (const auto& layout : kHomeLayouts) {
        HomeStage stage(layout.screen);
        openRoom(stage);
        auto& home = stage.home();
        auto& room = home.packRoom();
        bool pad = std::string(layout.name) == "tablet";
        EXPECT_EQ(home.totalPackStars->text, "Total Collected: 0") << layout.name;
        // The half star has a label of its own, which stays hidden while the total is even, as
        // zero is.
        EXPECT_TRUE(home.totalPackStarsScript->isHidden());
        EXPECT_EQ(room.packButton(0)->currentImage()->name(),
                  pad ? "PackBtn1@2x.png" : "PackBtn1.png");
        for (int pack = 1; pack <= 3; ++pack) {
            // The lock picture carries the @2x name on phones too, unlike the open packs'
            // pictures, so the expectation does not depend on the layout here.
            EXPECT_EQ(room.packButton(pack)->currentImage()->name(),
                      "LockPackBtn" + std::to_string(pack + 1) + "@2x.png")
                << layout.name;
            // A locked pack is not a disabled button: its tap still arrives, and the tap's
            // handling has to refuse the pack.
            EXPECT_TRUE(room.packButton(pack)->isEnabled());
            EXPECT_EQ(badge(home, pack) != nullptr, pad) << layout.name << " pack " << pack;
        }
        EXPECT_EQ(room.packButton(4)->currentImage()->name(),
                  pad ? "RewardBtn@2x.png" : "RewardBtn.png");
        EXPECT_EQ(room.packButton(5)->currentImage()->name(),
                  pad ? "coming soon@2x.png" : "coming soon.png");
        EXPECT_EQ(room.pageWidth(), pad ? 550 : 260);
        // Every pack file exists once the room was built.
        for (int pack = 0; pack < 6; ++pack)
            EXPECT_TRUE(std::filesystem::exists(ProgressStore::packFilePath(pack))) << pack;
    }
}

TEST(PackRoom, TheTabletBadgesNameTheStarsThatOpenEachPack) {
    HomeStage stage;
    openRoom(stage);
    auto& home = stage.home();
    const char* stars[] = {"60", "125", "200"};
    for (int pack = 1; pack <= 3; ++pack) {
        auto* b = badge(home, pack);
        ASSERT_NE(b, nullptr);
        std::vector<std::string> texts;
        for (const auto& view : b->subviews())
            if (auto* label = dynamic_cast<platform::Label*>(view.get()))
                texts.push_back(label->text);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "UNLOCK:"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), stars[pack - 1]), texts.end()) << pack;
        // The badge hangs 270 points below the centre of its pack's button, measured in the scroll
        // view they share.
        EXPECT_EQ(b->center().y, home.packRoom().packButton(pack)->center().y + 270);
    }
}

TEST(PackRoom, UnlockingEveryPackClearsLocksAndBadgesAndOpensEachPack) {
    HomeStage stage;
    openRoom(stage);
    // The lock is lifted through the saved record, starting from the default one so that its other
    // entries keep their usual values.
    auto record = ProgressStore::defaultRecord(ProgressRecord::AllLevelUnlocked);
    record.set("Lock", 1);
    AppDelegate::shared().saveValueForKey("allLevelUnlocked", record);
    auto& home = stage.home();
    // The room was built while the packs were locked, so it has to be brought up to date before
    // the new pictures and the missing badges can be seen.
    home.updateRoomView();
    for (int pack = 1; pack <= 3; ++pack) {
        EXPECT_EQ(home.packRoom().packButton(pack)->currentImage()->name(),
                  "PackBtn" + std::to_string(pack + 1) + "@2x.png");
        EXPECT_EQ(badge(home, pack), nullptr);
        home.packBtnTapped(pack);
        EXPECT_EQ(navigationState().currentPack, pack);
        EXPECT_EQ(navigationState().gameState, GameState::LevelSelect);
        EXPECT_FALSE(home.levelSelectView->isHidden());
        home.levelHomeBtnTapped();
    }
}

TEST(PackRoom, ALockedPackStaysInTheRoom) {
    HomeStage stage;
    openRoom(stage);
    auto& home = stage.home();
    home.packBtnTapped(2);
    EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
    EXPECT_TRUE(home.levelSelectView->isHidden());
}

// The half star stands in the room the trailing space leaves, after the whole stars.
TEST(PackRoom, AnOddTotalKeepsItsTrailingSpaceAndShowsTheHalfStar) {
    for (const auto& layout : kHomeLayouts) {
        HomeStage stage(layout.screen);
        // The pack files are written after the stage is built but before the room is opened, so
        // the total shown on entry takes them in. Levels store half stars: 24 levels of 6 make
        // 144, and one more makes 145, which reads as 72 and a half.
        writePack(0, 24, 6); // 144
        writePack(1, 1, 1);  // 1
        openRoom(stage);
        auto& home = stage.home();
        const auto& total = *home.totalPackStars;
        const auto& half = *home.totalPackStarsScript;
        EXPECT_EQ(total.text, "Total Collected: 72 ");
        EXPECT_FALSE(half.isHidden());
        EXPECT_EQ(half.text, "½");
        // Measured without the trailing space, this is where the last digit ends. The half star
        // may start there or further right, but must not cover the number.
        double wholeStars = platform::TextMetrics::width("Total Collected: 72", total.font);
        EXPECT_GE(half.frame().minX(), total.frame().minX() + wholeStars) << layout.name;
        EXPECT_NEAR(half.frame().midY(), total.frame().midY(), 1e-9) << layout.name;
        EXPECT_EQ(half.font, platform::Font::named("The Great Escape",
                                                   layout.name == std::string("tablet") ? 28 : 14))
            << layout.name;
        // The room counts half stars as well, so a pack with 72 whole stars answers 144.
        EXPECT_EQ(home.packRoom().roomStarsCount(0), 144);
        EXPECT_EQ(home.packRoom().roomStarsCount(1), 1);
    }
}

// A button loses 0.2 of its alpha for each whole page between it and the scroll position, with the
// fraction cut off. At 0.5 pages, buttons 0 and 1 are both half a page away and stay at 1, while
// button 2 is 1.5 away, counts as 1 and gets 0.8. At 0.99 the result is the same, which rounding
// would not give.
TEST(PackRoom, NeighbouringPagesFadeByTheirTruncatedDistance) {
    struct Case {
        double pages;
        std::array<double, 6> alphas;
    };
    HomeStage stage;
    openRoom(stage);
    auto& home = stage.home();
    double w = home.packRoom().pageWidth();
    for (auto c : {Case{0, {1, 0.8, 0.6, 0.4, 0.2, 0}}, Case{0.5, {1, 1, 0.8, 0.6, 0.4, 0.2}},
                   Case{0.99, {1, 1, 0.8, 0.6, 0.4, 0.2}}, Case{2, {0.6, 0.8, 1, 0.8, 0.6, 0.4}}}) {
        // The offset is set without animation, so the alphas can be read straight after it with no
        // time advanced.
        home.packScroll->setContentOffset({c.pages * w, 0}, false);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(home.packRoom().packButton(i)->alpha(),
                        c.alphas[static_cast<std::size_t>(i)], 1e-9)
                << "page " << c.pages << " button " << i;
    }
}

TEST(PackRoom, ASettledSwipePulsesThePageAndANewDragStopsThePulse) {
    HomeStage stage;
    openRoom(stage);
    auto& home = stage.home();
    auto* scroll = home.packScroll.get();
    platform::Point from = testsupport::TestHost::centerInWindow(*scroll);
    stage.host.drag(from, {from.x - 300, from.y}, 10, 0.2);
    // The pulse begins once the page has come to rest, so the paging needs time to finish before
    // the animation is counted.
    stage.host.advance(0.6);
    EXPECT_NEAR(scroll->contentOffset().x, home.packRoom().pageWidth(), 1e-6);
    auto* page = home.packRoom().packButton(1);
    EXPECT_EQ(page->layer()->animationCount(), 1u) << "the settled page pulses";
    // The pulse lives on the layer as an animation and leaves the view's own alpha at 1.
    EXPECT_EQ(page->alpha(), 1);
    int finger = stage.host.newFinger();
    stage.host.window().touchDown(finger, from);
    stage.host.window().touchMove(finger, {from.x - 40, from.y});
    // Checked with the finger still down, so it is the movement of the drag and not its release
    // that ends the pulse.
    EXPECT_EQ(page->layer()->animationCount(), 0u) << "a drag removes the pulse at once";
    stage.host.window().touchUp(finger, {from.x - 40, from.y});
}

TEST(PackRoom, TheRewardPackAnswersWithItsMessageUntilTheTitleChallengeIsWon) {
    HomeStage stage;
    openRoom(stage);
    auto& home = stage.home();
    home.packBtnTapped(4);
    ASSERT_TRUE(home.popUpBox().isShown());
    EXPECT_EQ(home.popUpBox().text(0), "Beat the home screen");
    EXPECT_EQ(home.popUpBox().text(1), "challenge.");
    EXPECT_EQ(home.popUpBox().text(2), "(Bring the jar safely to the ground)");
    EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
    // The backdrop takes every touch but the OK button's.
    stage.settle();
    // This tap lands on pack 0, which is open and would lead to the level select if the touch got
    // through.
    stage.tap(*home.packRoom().packButton(0));
    EXPECT_TRUE(home.levelSelectView->isHidden());
    stage.tap(*home.popUpBox().okButton());
    EXPECT_FALSE(home.popUpBox().isShown());
    EXPECT_EQ(sharedServices().popupBackdrop->superview(), nullptr);

    auto record = ProgressStore::defaultRecord(ProgressRecord::RewardPack);
    record.set("LockFlag", 1);
    // The win is put both in the saved record and in the mirror held in memory, so the two agree
    // when the pack is tapped again.
    AppDelegate::shared().saveValueForKey("rewardPack", record);
    progressMirror().rewardPackUnlocked = true; // as the title scene's landing sets it
    home.packBtnTapped(4);
    EXPECT_FALSE(home.popUpBox().isShown());
    EXPECT_EQ(navigationState().currentPack, 4);
    EXPECT_EQ(navigationState().gameState, GameState::LevelSelect);
}

TEST(PackRoom, ScrollToCurrentPackCentresThatPackWithoutThePulse) {
    for (int pack : {1, 4}) {
        HomeStage stage;
        auto& home = stage.home();
        // The scroll takes its target from the navigation state, so the pack has to be set before
        // the call.
        navigationState().currentPack = pack;
        home.scrollToCurrentPack();
        EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
        EXPECT_FALSE(home.titleSceneRunning());
        EXPECT_EQ(home.bgView->alpha(), 0);
        EXPECT_EQ(home.packView->alpha(), 1);
        // The room is switched in at once, but the scrolling has not moved yet. Half a second
        // later the offset is the pack times the page width, 4 * 550 = 2200 for pack 4 on the
        // tablet.
        EXPECT_EQ(home.packScroll->contentOffset().x, 0);
        stage.host.advance(0.5);
        EXPECT_NEAR(home.packScroll->contentOffset().x, pack * home.packRoom().pageWidth(), 1e-6);
        EXPECT_EQ(home.packRoom().packButton(pack)->layer()->animationCount(), 0u);
        EXPECT_EQ(home.packRoom().packButton(pack)->alpha(), 1);
    }
}
