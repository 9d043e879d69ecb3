// The way back from a level finds the menus' pictures decoded: the pause menu asks for the
// pictures of the title and of the level select as it opens, so that the first frame of the
// screen its buttons lead to decodes none itself.
#include "HomeStage.h"

#include "platform/present/OffscreenCanvas.h"
#include "platform/present/PictureCache.h"
#include "platform/present/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ReturnCase {
    const char* name;
    platform::Screen screen;
    /// The pause menu's button tapped, and the state it leads to.
    const char* button;
    GameState arrives;
};

class ReturnFromLevel : public ::testing::TestWithParam<ReturnCase> {};

std::string quotedList(const std::vector<std::string>& names) {
    std::string all;
    for (const auto& name : names)
        all += " \"" + name + "\"";
    return all;
}

TEST_P(ReturnFromLevel, DecodesNoPictureInItsFirstFrame) {
    const auto& c = GetParam();
    platform::PictureCache::shared(); // decodes what is asked for ahead, as where a window draws
    HomeStage stage(c.screen);
    platform::Window& window = stage.host.window();
    platform::OffscreenCanvas canvas(window.bounds().size, 1);
    ASSERT_TRUE(canvas.isValid());

    // Level 1, started from its pack's level select; nothing of the menus has been drawn.
    auto& home = stage.home();
    stage.tap(*home.playBtn);
    stage.settle();
    home.packBtnTapped(0);
    stage.settle();
    ASSERT_TRUE(home.levelSelect().levelBtnTapped(1));
    // Past the level-start zoom, a frame of play.
    stage.host.advance(3.0);
    canvas.draw(window);
    auto* screen = stage.screenOf<GamePlayViewController>();
    ASSERT_NE(screen, nullptr);

    stage.tap(*screen->pauseButton());
    stage.host.advance(0.5);
    ASSERT_EQ(navigationState().gameState, GameState::Paused);
    canvas.draw(window);
    ASSERT_TRUE(platform::PictureCache::shared().waitUntilIdle(30));
    // The workers' pictures are handed over on the run loop.
    stage.host.advance(0.1);

    auto* button = platform::TouchScript::findOutlet(window, c.button);
    ASSERT_NE(button, nullptr);
    stage.tap(*button);
    ASSERT_EQ(navigationState().gameState, c.arrives);
    canvas.draw(window);
    const platform::Renderer& drawn = canvas.renderer();
    EXPECT_TRUE(drawn.picturesDecodedByLastDrawing().empty())
        << "decoded in the first frame back:" << quotedList(drawn.picturesDecodedByLastDrawing());
    // The frame did show the menus.
    EXPECT_NE(stage.screenOf<HomeViewController>(), nullptr);
    EXPECT_TRUE(platform::PictureCache::shared().waitUntilIdle(30));
}

INSTANTIATE_TEST_SUITE_P(Ways, ReturnFromLevel,
                         ::testing::Values(ReturnCase{"tablet_levels", platform::Screen::tablet(),
                                                      "levelSelectBtn", GameState::LevelSelect},
                                           ReturnCase{"tablet_home", platform::Screen::tablet(),
                                                      "homeBtn", GameState::Title},
                                           ReturnCase{"phone_levels", platform::Screen::phone(),
                                                      "levelSelectBtn", GameState::LevelSelect},
                                           ReturnCase{"tallphone_home",
                                                      platform::Screen::tallPhone(), "homeBtn",
                                                      GameState::Title}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
