// The windows the home screen opens over itself come up without a long frame: the shop's
// pictures are asked for as the home screen is set up, the settings window's texts are made
// over the home screen's frames before it opens, and the title jar's fish finds the sheets of
// its swims decoded before it turns to them.
#include "HomeStage.h"

#include "physics/Animation.h"
#include "physics/AnimationSheet.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/PictureCache.h"
#include "platform/present/Renderer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::string listed(const std::vector<std::string>& names) {
    std::string all;
    for (const auto& name : names)
        all += " \"" + name + "\"";
    return all;
}

// The home screen's frames until the texts asked for ahead are made (each drawing makes one at
// least, so ten seconds of them is a bound no machine reaches); then the workers' pictures,
// handed over on the run loop.
void drawHomeFrames(HomeStage& stage, platform::OffscreenCanvas& canvas) {
    for (int frame = 0; frame < 600; ++frame) {
        canvas.draw(stage.host.window());
        stage.host.advance(1.0 / 60);
        if (canvas.renderer().textsWaitingAhead() == 0)
            break;
    }
    EXPECT_EQ(canvas.renderer().textsWaitingAhead(), 0u);
    ASSERT_TRUE(platform::PictureCache::shared().waitUntilIdle(30));
    stage.host.advance(0.1);
    canvas.draw(stage.host.window());
}

// Each case starts from the home screen drawn until what it asks for ahead is ready.
class MenuWindowsAhead : public ::testing::TestWithParam<HomeLayoutCase> {
protected:
    void SetUp() override {
        platform::PictureCache::shared(); // decodes what is asked for ahead, as a window's does
        stage.emplace(GetParam().screen);
        canvas.emplace(stage->host.window().bounds().size, 1);
        ASSERT_TRUE(canvas->isValid());
        drawHomeFrames(*stage, *canvas);
    }

    std::optional<HomeStage> stage;
    std::optional<platform::OffscreenCanvas> canvas;
};

TEST_P(MenuWindowsAhead, TheSettingsWindowOpensWithItsTextsMadeAndItsPicturesDecoded) {
    stage->tap(*stage->home().optionBtn);
    ASSERT_EQ(navigationState().gameState, GameState::SettingsOpen);
    canvas->draw(stage->host.window());
    const platform::Renderer& drawn = canvas->renderer();
    EXPECT_TRUE(drawn.textsMadeByLastDrawing().empty())
        << "made in the settings' first frame:" << listed(drawn.textsMadeByLastDrawing());
    EXPECT_TRUE(drawn.picturesDecodedByLastDrawing().empty())
        << "decoded in the settings' first frame:" << listed(drawn.picturesDecodedByLastDrawing());
}

TEST_P(MenuWindowsAhead, TheShopOpensWithItsPicturesDecoded) {
    stage->tap(*stage->home().storeBtn);
    ASSERT_EQ(navigationState().gameState, GameState::ShopOpen);
    canvas->draw(stage->host.window());
    const platform::Renderer& drawn = canvas->renderer();
    EXPECT_TRUE(drawn.picturesDecodedByLastDrawing().empty())
        << "decoded in the shop's first frame:" << listed(drawn.picturesDecodedByLastDrawing());
}

TEST_P(MenuWindowsAhead, TheTitleFishFindsTheSheetsOfItsSwimsDecoded) {
    ASSERT_EQ(navigationState().gameState, GameState::Title);
    auto* service = sharedServices().animationPlayer.get();
    ASSERT_NE(service, nullptr);
    for (AnimationSheet sheet : {AnimationSheet::RoundFish, AnimationSheet::FishRightLeft}) {
        const auto& image = service->sheetImage(sheet);
        ASSERT_TRUE(image) << static_cast<int>(sheet);
        EXPECT_TRUE(image->bitmap()) << image->name() << " is decoded before the fish swims";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, MenuWindowsAhead, ::testing::ValuesIn(kHomeLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
