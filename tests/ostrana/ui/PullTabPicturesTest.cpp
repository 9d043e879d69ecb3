// Pictures of the pull tab over the real game, in the three layouts: the tab showing a news
// banner, closed to its handle, and open on a page; and the page a banner of the service's
// own fixtures opens. They are drawn from the game's window through the offscreen canvas
// and written to ostrana-pulltab/<scene>-<layout>.png in the test's working directory
// (build/test/tests under ctest).

#include "PullTabGameSupport.h"

#include "ostrana/ui/OvFetchedImageSource.h"
#include "ostrana/ui/OvSkinnedTableViewCell.h"
#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"

#include <algorithm>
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

// Taps the news's first banner and waits for its page to come in and the tab to open whole.
void openTheFirstBannersPage(testsupport::TestHost& host, Tab& tab) {
    auto& table = tab.primaryViewController()->tableView();
    host.tap(table.convertPointTo(table.rectForRow({0, 0}).center(), nullptr));
    host.advance(0.05);
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        auto* incoming = tab.incomingViewController();
        return incoming && incoming->currentUIDescription()->dataAvailable();
    }));
    host.advance(0.6);
    ASSERT_EQ(tab.state(), Tab::FullVisibility);
}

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
    openTheFirstBannersPage(host, tab);
    if (HasFatalFailure())
        return;
    write("pulltab-page", *game.stage.app->window);
}

// The service's own fixtures, as a person trying the game gets them, on a port of the
// system's choosing: the banners' image comes from the service, and a tap on a banner opens
// the profile page with its row. Pictures: pulltab-profile-<layout>.png.
TEST_P(PullTabPictures, TheServicesOwnNewsOpensItsProfilePageOnAnyPort) {
    GameWithService game(GetParam().screen, GameWithService::News::Fixtures);
    auto& host = game.stage.host;
    EXPECT_NE(game.local->service().port(), 8443);
    game.waitOutThePoster();
    if (std::string(GetParam().name) != "tablet")
        game.stage.tap(*game.stage.home().playBtn);
    auto& tab = game.waitForTab();
    game.stage.settle();
    ASSERT_EQ(tab.state(), Tab::News);
    std::string image = game.local->url("images/advert_global.png");
    EXPECT_TRUE(testsupport::LocalService::waitUntil([&] {
        return OvFetchedImageSource::sharedInstance().heldImageForURL(image) != nullptr;
    })) << "the banner's image, from the service's own address";

    openTheFirstBannersPage(host, tab);
    if (HasFatalFailure())
        return;
    auto shown = tab.currentDisplayedUiDescription();
    ASSERT_TRUE(shown && shown->url());
    EXPECT_EQ(shown->url()->rfind(game.local->url("lite/profile.ouid"), 0), 0u) << *shown->url();
    EXPECT_EQ(shown->viewTitle(), "Profile");
    std::vector<std::string> texts;
    for (auto* cell : tab.primaryViewController()->tableView().visibleCells())
        if (auto* row = dynamic_cast<OvSkinnedTableViewCell*>(cell);
            row && row->skinnedView() && row->skinnedView()->uiElement())
            texts.push_back((*row->skinnedView()->uiElement())["text"].stringValue());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Welcome back"), texts.end())
        << "rows shown: " << texts.size();
    write("pulltab-profile", *game.stage.app->window);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PullTabPictures, ::testing::ValuesIn(kPullTabPictureLayouts),
                         [](const auto& info) { return std::string(info.param.name); });
