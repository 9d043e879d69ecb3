// Level select: which levels a pack file opens, the stars each button shows, the reward
// pack's rows and their pop-up, the pack total, and starting a level on the gameplay screen.
#include "HomeStage.h"

#include "app/ProgressStore.h"
#include "menus/HomePopUp.h"
#include "menus/TitleScene.h"
#include "physics/Animation.h"
#include "platform/foundation/PropertyList.h"
#include "platform/present/PictureCache.h"
#include "platform/present/TextMetrics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shared/PromoPopupState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Slot = LevelSelect::Slot;
// One letter per slot, so that the tables below read like a button's row of stars.
constexpr Slot E = Slot::Empty, F = Slot::Full, H = Slot::Half;

// A pack file whose first levels hold `values` (−1: never completed); the rest are −1.
void writePack(int pack, const std::vector<int>& values) {
    // Starts from the defaults so that levels past the end of `values` keep their −1. Index 0 of
    // `values` is level 1, hence the + 1 in the key.
    auto root = ProgressStore::defaultPackFile();
    for (std::size_t i = 0; i < values.size(); ++i)
        root.set(ProgressStore::levelKey(static_cast<int>(i) + 1), values[i]);
    // A fatal assertion needs a function that returns void. It leaves this helper only: the
    // calling test carries on after a failed write.
    ASSERT_TRUE(ProgressStore::writePackFile(pack, root));
}

// Opens level select of `pack` through the pack room's button, as a player does.
LevelSelect& openPack(HomeStage& stage, int pack) {
    // Write the pack file before calling this, since the page's locks and stars are checked right
    // after it opens.
    auto& home = stage.home();
    stage.tap(*home.playBtn);
    stage.settle();
    home.packRoom().packBtnTapped(pack);
    // The page is reached through the home screen, which is released once a level starts, so
    // callers must be done with this reference by then.
    return home.levelSelect();
}

// Opens level select of the reward pack from the pack room.
HomeViewController& openRewardPack(HomeStage& stage) {
    auto& home = stage.home();
    stage.tap(*home.playBtn);
    stage.settle();
    // `createLevelSelectView` takes no pack, so the state has to name it first. Packs count from
    // 0, which makes 4 the fifth, after four packs of 24 levels.
    navigationState().currentPack = 4;
    navigationState().gameState = GameState::LevelSelect;
    home.createLevelSelectView();
    return home;
}

// One pack file, given as half stars per level, and what the page should show for it. `expected`
// may stop early: only the levels it lists are compared.
struct StarsCase {
    const char* name;
    std::vector<int> file;
    // Per level from 1: locked, and its three slots when open.
    std::vector<std::pair<bool, std::array<Slot, 3>>> expected;
};

} // namespace

TEST(LevelSelect, ShowsEachLevelsStarsAndOpensOneNewLevelAtATime) {
    // Slots fill from the left, two half stars each: 5 gives full, full, half and 3 gives full,
    // half, empty. A 0 is a completed level without stars, so it still opens the next one. With
    // five levels completed, level 6 is the new one and 7 stays locked. In the file with a hole,
    // level 1 is already the one new level, so completing level 2 does not open level 3.
    const std::vector<StarsCase> cases = {
        {"fresh pack", {}, {{false, {E, E, E}}, {true, {}}, {true, {}}, {true, {}}}},
        {"five levels completed",
         {6, 5, 0, 3, 1},
         {{false, {F, F, F}},
          {false, {F, F, H}},
          {false, {E, E, E}},
          {false, {F, H, E}},
          {false, {H, E, E}},
          {false, {E, E, E}},
          {true, {}},
          {true, {}}}},
        {"a hole in the file",
         {-1, 4, -1, -1},
         {{false, {E, E, E}}, {false, {F, F, E}}, {true, {}}, {true, {}}, {true, {}}}},
    };
    for (const auto& c : cases) {
        // Each case launches its own game, so no page or state carries over from the case before.
        HomeStage stage;
        writePack(0, c.file);
        auto& levels = openPack(stage, 0);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            int tag = static_cast<int>(i) + 1;
            auto* button = levels.levelButton(tag);
            ASSERT_NE(button, nullptr) << c.name << " level " << tag;
            bool locked = c.expected[i].first;
            EXPECT_EQ(levels.isLocked(tag), locked) << c.name << " level " << tag;
            EXPECT_EQ(button->isEnabled(), !locked) << c.name << " level " << tag;
            EXPECT_EQ(levels.numberLabel(tag)->isHidden(), locked) << c.name << " level " << tag;
            // A locked level's expected slots are only a `{}` filler, so they are not compared.
            if (!locked) {
                EXPECT_EQ(levels.stars(tag), c.expected[i].second) << c.name << " level " << tag;
            }
        }
        // Every later level of a fresh or partly played pack is locked.
        EXPECT_TRUE(levels.isLocked(24)) << c.name;
        EXPECT_EQ(levels.levelButton(24)->currentImage()->name(), "1st Level Button lock@2x.png")
            << c.name;
    }
}

TEST(LevelSelect, AMissingPackFileIsCreatedWithItsDefaultsOnFirstRead) {
    HomeStage stage;
    auto path = ProgressStore::packFilePath(2);
    // Takes away any file already there, so that the read below has to create it.
    std::filesystem::remove(path);
    EXPECT_EQ(LevelSelect::getSavedStars(0, 2), -1);
    ASSERT_TRUE(std::filesystem::exists(path));
    auto read = platform::PropertyList::readFile(path);
    ASSERT_TRUE(read && read->isDictionary());
    for (int level = 1; level <= 24; ++level) {
        // The fallback passed to `intValue` differs from the expected value, here and for the
        // score, so a key missing from the file fails instead of passing as its default.
        EXPECT_EQ((*read)[ProgressStore::levelKey(level)].intValue(0), -1) << level;
        EXPECT_EQ((*read)[ProgressStore::levelScoreKey(level)].intValue(-1), 0) << level;
    }
}

// The total counts whole stars out of 72, three for each of 24 levels, and a separate label adds
// the half.
TEST(LevelSelect, ThePackTotalShowsTheHalfStarLabelOnlyForAnOddCount) {
    struct Case {
        std::vector<int> file;
        const char* text;
        bool halfShown;
    };
    // 35 and 36 half stars.
    std::vector<int> odd(6, 6), even(6, 6);
    // A level never completed must add nothing: the total stays 5 × 6 + 5 = 35 half stars, or 17
    // and a half, and the −1 is not subtracted. The even file holds 6 × 6 = 36, or 18 whole stars.
    odd.push_back(-1);
    odd[5] = 5;
    for (const auto& layout : kHomeLayouts)
        for (const auto& c : {Case{odd, "17  /72", true}, Case{even, "18/72", false}}) {
            HomeStage stage(layout.screen);
            writePack(0, c.file);
            openPack(stage, 0);
            auto& home = stage.home();
            EXPECT_EQ(home.totalLevelSL->text, c.text);
            EXPECT_EQ(!home.totalLevelSLScript->isHidden(), c.halfShown) << c.text;
            EXPECT_FALSE(home.totalLevelSL->isHidden());
            if (c.halfShown) {
                // The half star stands in the two spaces between the whole stars and "/72".
                const auto& total = *home.totalLevelSL;
                const auto& half = *home.totalLevelSLScript;
                double x = total.frame().minX();
                EXPECT_EQ(half.text, "½");
                // The gap is measured in the total's own font: the ½ may not start before the end
                // of "17", nor end after the two spaces that follow it.
                EXPECT_GE(half.frame().minX(), x + platform::TextMetrics::width("17", total.font));
                EXPECT_LE(half.frame().minX() + platform::TextMetrics::width("½", half.font),
                          x + platform::TextMetrics::width("17  ", total.font))
                    << layout.name;
                // `std::string` makes this compare the text of the names; two `const char*` would
                // compare addresses.
                EXPECT_EQ(half.font,
                          platform::Font::named("The Great Escape",
                                                layout.name == std::string("tablet") ? 24 : 14))
                    << layout.name;
            }
        }
}

// Tries both sides of the limit: a full pack is 24 × 6 = 144 half stars, and one less must keep
// the row closed.
TEST(LevelSelect, RewardRowsOpenOnlyWithAllStarsOfTheirPack) {
    struct Case {
        int packZeroHalfStars;
        bool rowTwoOpen;
    };
    for (auto c : {Case{143, false}, Case{144, true}}) {
        HomeStage stage;
        std::vector<int> file(24, 6);
        // The last level takes the whole shortfall: 6 − (144 − 143) = 5 for the first case, 6 for
        // the second.
        file[23] = 6 - (144 - c.packZeroHalfStars);
        writePack(0, file);
        auto& home = openRewardPack(stage);
        auto& levels = home.levelSelect();
        // Rows hold five levels, so 6 and 11 are the first buttons of rows two and three. A hidden
        // number marks a locked one.
        EXPECT_EQ(levels.numberLabel(6)->isHidden(), !c.rowTwoOpen) << c.packZeroHalfStars;
        EXPECT_TRUE(levels.numberLabel(11)->isHidden()) << "pack 1 has no stars";
        EXPECT_FALSE(levels.numberLabel(5)->isHidden());
        // They have to take the tap, because it is the tap that brings up the pop-up naming the
        // missing stars.
        EXPECT_TRUE(levels.levelButton(6)->isEnabled()) << "locked reward buttons stay enabled";
        bool started = levels.levelBtnTapped(6);
        EXPECT_EQ(started, c.rowTwoOpen) << c.packZeroHalfStars;
        if (!c.rowTwoOpen) {
            // The home screen is used only in this branch, where no level started. In the other
            // one it has handed over, and `home` and `levels` must not be touched.
            EXPECT_TRUE(home.popUpBox().isShown());
            EXPECT_EQ(home.popUpBox().text(0), "Get all stars in");
            EXPECT_EQ(home.popUpBox().text(1), "\"On your Marks\"");
            EXPECT_EQ(home.popUpBox().text(2), "to unlock");
            EXPECT_EQ(stage.screensOf<GamePlayViewController>(), 0);
        } else {
            // Reward levels are numbered after the four packs of 24, so button 6 is level 102.
            EXPECT_EQ(navigationState().currentLevel, 6 + 96);
            EXPECT_EQ(navigationState().gameState, GameState::PlayingRewardLevel);
            EXPECT_EQ(stage.screensOf<GamePlayViewController>(), 1);
        }
    }
}

TEST(LevelSelect, RewardLevelsOfTheFirstRowStartDirectly) {
    // Runs twice, for 1 and 5, the two ends of the first row. No pack file is written: this row
    // needs no stars.
    for (int tag = 1; tag <= 5; tag += 4) {
        HomeStage stage;
        auto& home = stage.home();
        navigationState().currentPack = 4;
        navigationState().gameState = GameState::LevelSelect;
        home.createLevelSelectView();
        stage.tap(*home.levelSelect().levelButton(tag));
        EXPECT_EQ(navigationState().currentLevel, 96 + tag);
        EXPECT_EQ(navigationState().gameState, GameState::PlayingRewardLevel);
        EXPECT_EQ(stage.screensOf<GamePlayViewController>(), 1);
        EXPECT_EQ(stage.screensOf<HomeViewController>(), 0);
    }
}

TEST(LevelSelect, ALevelButtonHandsTheScreenOverToTheGameplayScreen) {
    for (const auto& layout : kHomeLayouts) {
        HomeStage stage(layout.screen);
        // Two completed levels make level 3 the one new level, so its button can be tapped.
        writePack(0, {4, 2});
        // Set to something other than 0, so that the check below sees the level start reset it.
        promoPopupState().consecutiveReplays = 3;
        auto& levels = openPack(stage, 0);
        // A weak pointer watches the home screen without keeping it alive; a shared one would make
        // the `expired` check fail.
        std::weak_ptr<platform::View> home = stage.home().weak_from_this();
        stage.tap(*levels.levelButton(3));
        stage.host.advance(0.1);
        EXPECT_EQ(navigationState().currentLevel, 3) << layout.name;
        EXPECT_EQ(navigationState().currentPack, 0);
        EXPECT_EQ(navigationState().gameState, GameState::Playing);
        EXPECT_EQ(promoPopupState().consecutiveReplays, 0);
        auto* screen = stage.screenOf<GamePlayViewController>();
        ASSERT_NE(screen, nullptr) << layout.name;
        // The old home screen is gone by now, so the way back is this link and not a pointer to
        // it.
        EXPECT_EQ(screen->homeViewController, &HomeViewController::link());
        EXPECT_TRUE(home.expired()) << "the home screen is released once it handed over";
        stage.host.advance(3);
        EXPECT_GT(screen->progress().tickCount, 0) << "the level runs";
    }
}

TEST(LevelSelect, OpeningAPackDecodesTheSheetsOfItsLevelsAhead) {
    // While the player chooses, so that a level's first frame finds them decoded.
    platform::PictureCache::shared();
    HomeStage stage;
    auto* service = sharedServices().animationPlayer.get();
    ASSERT_NE(service, nullptr);
    // The fish's sheets of play, the star slots' and those of the machines that move from the
    // moment they are made.
    std::vector<AnimationSheet> levelSheets(std::begin(GamePlayViewController::kPlaySheets),
                                            std::end(GamePlayViewController::kPlaySheets));
    levelSheets.insert(
        levelSheets.end(),
        {AnimationSheet::StarStatic, AnimationSheet::TeleportingBlock, AnimationSheet::Clamp});
    // The title keeps its own jar's sheets decoded: the others wait for a pack.
    auto titleSheets = TitleScene::sheets();
    // Checks first that the sheets are not decoded yet; otherwise the last loop would pass even if
    // opening the pack did nothing. The title's own sheets are left out here, as they may be
    // decoded already.
    for (AnimationSheet sheet : levelSheets) {
        if (std::find(titleSheets.begin(), titleSheets.end(), sheet) == titleSheets.end()) {
            EXPECT_FALSE(service->sheetImage(sheet)->bitmap())
                << service->sheetImage(sheet)->name();
        }
    }
    openPack(stage, 0);
    // Decoding goes on in the background, so without this wait the result would depend on timing.
    ASSERT_TRUE(platform::PictureCache::shared().waitUntilIdle(30));
    for (AnimationSheet sheet : levelSheets)
        EXPECT_TRUE(service->sheetImage(sheet)->bitmap()) << service->sheetImage(sheet)->name();
}

TEST(LevelSelect, ALockedLevelStartsNothing) {
    HomeStage stage;
    auto& levels = openPack(stage, 0);
    // In a fresh pack only level 1 is open. The tap goes through the window, so it also covers the
    // button being disabled, which a direct call to `levelBtnTapped` would bypass.
    stage.tap(*levels.levelButton(2));
    EXPECT_EQ(stage.screensOf<GamePlayViewController>(), 0);
    EXPECT_EQ(navigationState().gameState, GameState::LevelSelect);
}

TEST(LevelSelect, LeavingAndReopeningBuildsThePageWithoutLeftovers) {
    HomeStage stage;
    auto& levels = openPack(stage, 0);
    auto& home = stage.home();
    std::size_t built = home.levelScroll->subviews().size();
    EXPECT_EQ(built, 48u) << "24 buttons and their numbers";
    stage.tap(*home.levelHomeBtn);
    EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
    EXPECT_TRUE(home.levelSelectView->isHidden());
    EXPECT_TRUE(home.levelScroll->subviews().empty());
    // Leaving emptied the scroll view but kept the home screen, so `levels` still refers to the
    // same page. An equal count afterwards shows that nothing was doubled or lost.
    home.packRoom().packBtnTapped(0);
    EXPECT_EQ(home.levelScroll->subviews().size(), built);
    EXPECT_FALSE(levels.isLocked(1));
}

// The reward pack's ribbons over its four rows.
TEST(LevelSelect, RewardRibbonsNameTheirRows) {
    struct Case {
        platform::Screen screen;
        double size;
    };
    for (const Case& c : {Case{platform::Screen::tablet(), 24}, Case{platform::Screen::phone(), 12},
                          Case{platform::Screen::tallPhone(), 12}}) {
        HomeStage stage(c.screen);
        auto& home = openRewardPack(stage);
        std::vector<std::string> ribbons;
        // Ribbons share the scroll view with the level numbers. A label with any character other
        // than a digit counts as a ribbon: "12" is passed over, "Welcome" is kept.
        for (const auto& view : home.levelScroll->subviews())
            if (auto* label = dynamic_cast<const platform::Label*>(view.get());
                label && label->text.find_first_not_of("0123456789") != std::string::npos) {
                ribbons.push_back(label->text);
                EXPECT_EQ(label->font, platform::Font::named("Cheri Liney", c.size)) << label->text;
            }
        // Compares the whole list, so a missing, extra or misplaced ribbon fails too.
        EXPECT_EQ(ribbons, (std::vector<std::string>{"Welcome", "On your marks", "Hide n Seek",
                                                     "trouble in air"}));
    }
}

// A locked reward row names the pack whose stars open it.
TEST(LevelSelect, ALockedRewardRowNamesThePackItWaitsFor) {
    HomeStage stage;
    auto& home = openRewardPack(stage);
    auto& levels = home.levelSelect();
    // The first button of rows two, three and four. The first row is left out because it is open
    // from the start.
    const std::pair<int, const char*> rows[] = {
        {6, "\"On your Marks\""}, {11, "\"Hide n Seek\""}, {16, "\"Trouble in Air\""}};
    for (const auto& [tag, name] : rows) {
        EXPECT_FALSE(levels.levelBtnTapped(tag)) << tag;
        ASSERT_TRUE(home.popUpBox().isShown()) << tag;
        EXPECT_EQ(home.popUpBox().text(0), "Get all stars in");
        EXPECT_EQ(home.popUpBox().text(1), name);
        EXPECT_EQ(home.popUpBox().text(2), "to unlock");
        // Hidden again so that `isShown` in the next pass can only come from that pass's own tap.
        home.popUpBox().hidePopUp();
    }
}
