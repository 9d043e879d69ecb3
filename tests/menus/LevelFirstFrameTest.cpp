// A level's first frame, the one after the finger lifts from its button, finds what it shows
// ready: the level select asked for the level start's pictures and label texts while the
// player chose, so that frame decodes no picture and makes no text itself, and loaded the
// gameplay screen's file, so that the lift does not.
#include "HomeStage.h"

#include "app/ProgressStore.h"
#include "physics/Box2DAdapter.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/PictureCache.h"
#include "platform/present/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawAhead.h"
#include "platform/ui/ImageView.h"
#include "shared/JarScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FirstFrameCase {
    const char* name;
    platform::Screen screen;
    int pack;
    /// The level's button, 1 to 24; the levels before it are completed.
    int tag;
};

class LevelFirstFrame : public ::testing::TestWithParam<FirstFrameCase> {};

std::string joined(const std::vector<std::string>& names) {
    std::string all;
    for (const auto& name : names)
        all += " \"" + name + "\"";
    return all;
}

TEST_P(LevelFirstFrame, DecodesNoPictureAndMakesNoText) {
    const auto& c = GetParam();
    platform::PictureCache::shared(); // decodes what is asked for ahead, as where a window draws
    HomeStage stage(c.screen);
    auto unlocked = ProgressStore::defaultRecord(ProgressRecord::AllLevelUnlocked);
    unlocked.set("Lock", 1);
    AppDelegate::shared().saveValueForKey("allLevelUnlocked", unlocked);
    auto pack = ProgressStore::defaultPackFile();
    for (int level = 1; level < c.tag; ++level)
        pack.set(ProgressStore::levelKey(level), 4);
    ASSERT_TRUE(ProgressStore::writePackFile(c.pack, pack));

    platform::Window& window = stage.host.window();
    platform::OffscreenCanvas canvas(window.bounds().size, 1);
    ASSERT_TRUE(canvas.isValid());
    auto frame = [&] {
        stage.host.advance(1.0 / 60);
        canvas.draw(window);
    };
    auto& home = stage.home();
    stage.tap(*home.playBtn);
    for (int i = 0; i < 60; ++i)
        frame();
    home.packBtnTapped(c.pack);
    ASSERT_EQ(navigationState().gameState, GameState::LevelSelect);
    // The page shows while the workers decode and each drawing makes a few texts (one at
    // least: ten seconds of drawings is a bound no machine reaches).
    for (int i = 0; i < 600 && (canvas.renderer().textsWaitingAhead() > 0 ||
                                platform::DrawAhead::pendingCount() > 0 || i < 10);
         ++i)
        frame();
    ASSERT_EQ(canvas.renderer().textsWaitingAhead(), 0u);
    ASSERT_TRUE(platform::PictureCache::shared().waitUntilIdle(30));
    // The gameplay screen's file is loaded while the player chooses, in a frame of its own.
    for (int i = 0; i < 60 && !home.spareLevelScreen(); ++i)
        frame();
    std::shared_ptr<GamePlayViewController> spare = home.spareLevelScreen();
    ASSERT_NE(spare, nullptr) << "the gameplay screen was not loaded while the level select showed";

    platform::Button* button = home.levelSelect().levelButton(c.tag);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    platform::Point at = testsupport::TestHost::centerInWindow(*button);
    int finger = stage.host.newFinger();
    window.touchDown(finger, at);
    for (int i = 0; i < 3; ++i)
        frame();
    window.touchUp(finger, at);
    frame();

    auto* screen = stage.screenOf<GamePlayViewController>();
    ASSERT_NE(screen, nullptr) << "the level started";
    EXPECT_EQ(screen, spare.get()) << "the level started on a screen loaded as the finger lifted";
    spare.reset();
    EXPECT_EQ(navigationState().currentLevel, 24 * c.pack + c.tag);
    EXPECT_EQ(navigationState().zoomInProgress, 1) << "the first frame is the zoom's";
    const platform::Renderer& drawn = canvas.renderer();
    EXPECT_TRUE(drawn.picturesDecodedByLastDrawing().empty())
        << "decoded in the level's first frame:" << joined(drawn.picturesDecodedByLastDrawing());
    EXPECT_TRUE(drawn.textsMadeByLastDrawing().empty())
        << "made in the level's first frame:" << joined(drawn.textsMadeByLastDrawing());
    // The frame did show the level: the jar's picture, decoded ahead.
    ASSERT_NE(jarScene().jarBody, nullptr);
    auto* jar = dynamic_cast<platform::ImageView*>(Box2DAdapter::viewOf(jarScene().jarBody));
    ASSERT_NE(jar, nullptr);
    ASSERT_NE(jar->image(), nullptr);
    EXPECT_NE(jar->image()->bitmap(), nullptr) << jar->image()->name();
    // What the level start asked for ahead (the win's sheets) is not left to the next test.
    EXPECT_TRUE(platform::PictureCache::shared().waitUntilIdle(30));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelFirstFrame,
    ::testing::Values(FirstFrameCase{"tablet_level1", platform::Screen::tablet(), 0, 1},
                      FirstFrameCase{"phone_level1", platform::Screen::phone(), 0, 1},
                      FirstFrameCase{"tallphone_level1", platform::Screen::tallPhone(), 0, 1},
                      FirstFrameCase{"tablet_level5", platform::Screen::tablet(), 0, 5},
                      FirstFrameCase{"phone_level30", platform::Screen::phone(), 1, 6},
                      FirstFrameCase{"tallphone_level50", platform::Screen::tallPhone(), 2, 2},
                      FirstFrameCase{"tablet_level72", platform::Screen::tablet(), 2, 24},
                      FirstFrameCase{"tablet_level88", platform::Screen::tablet(), 3, 16}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
