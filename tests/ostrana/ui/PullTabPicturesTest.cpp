// Pictures of the pull tab over the real game, in the three layouts: the tab showing a news
// banner, closed to its handle, and open on a page. They are drawn from the game's window
// through the offscreen canvas and written to ostrana-pulltab/<scene>-<layout>.png in the
// test's working directory (build/test/tests under ctest).

#include "PullTabGameSupport.h"

#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using pulltabgame::GameWithService;
using Tab = OvPullTabViewController;

namespace {

struct PullTabPictureLayout {
    const char* name;
    platform::Screen screen;
    double scale; // pixels per point in the picture
};

const PullTabPictureLayout kPullTabPictureLayouts[] = {
    {"tablet", platform::Screen::tablet(), 0.5},
    {"phone", platform::Screen::phone(), 1},
    {"tallphone", platform::Screen::tallPhone(), 1},
};

class PullTabPictures : public ::testing::TestWithParam<PullTabPictureLayout> {
protected:
    void write(const std::string& scene, const platform::View& root) {
        platform::OffscreenCanvas canvas(root.bounds().size, GetParam().scale);
        ASSERT_TRUE(canvas.isValid());
        canvas.draw(root);
        fs::path file = fs::path("ostrana-pulltab") / (scene + "-" + GetParam().name + ".png");
        ASSERT_TRUE(canvas.savePng(file));
        platform::Size pixels;
        ASSERT_TRUE(platform::Image::readPixelSize(file, pixels));
        EXPECT_EQ(pixels.width, std::round(root.bounds().width() * GetParam().scale));
    }
};

} // namespace

TEST_P(PullTabPictures, ABannerTheHandleAndAPage) {
    GameWithService game(GetParam().screen);
    auto& host = game.stage.host;
    game.waitOutThePoster();
    bool tablet = std::string(GetParam().name) == "tablet";
    if (!tablet) // phones show the tab over the pack room
        game.stage.tap(*game.stage.home().playBtn);
    auto& tab = game.waitForTab();
    game.stage.settle();
    ASSERT_EQ(tab.state(), Tab::News);
    write("pulltab-banner", *game.stage.app->window);

    game.tapTabItem("newstab");
    host.advance(0.3);
    ASSERT_EQ(tab.state(), Tab::TabVisible);
    write("pulltab-closed", *game.stage.app->window);

    game.tapTabItem("newstab");
    host.advance(0.3);
    ASSERT_EQ(tab.state(), Tab::News);
    auto& table = tab.primaryViewController()->tableView();
    host.tap(table.convertPointTo(table.rectForRow({0, 0}).center(), nullptr));
    host.advance(0.05);
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        auto* incoming = tab.incomingViewController();
        return incoming && incoming->currentUIDescription()->dataAvailable();
    }));
    host.advance(0.6);
    ASSERT_EQ(tab.state(), Tab::FullVisibility);
    write("pulltab-page", *game.stage.app->window);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PullTabPictures, ::testing::ValuesIn(kPullTabPictureLayouts),
                         [](const auto& info) { return std::string(info.param.name); });
