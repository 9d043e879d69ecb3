// Pictures of the social client's own screens with our theme, in the tablet and the phone
// layout: a page table loaded from the local service (back bar, a titled group of rows),
// the yes/no dialog over it, and a popup over the game. They are drawn from the real
// window through the offscreen canvas and written to ostrana-pages/<scene>-<layout>.png in
// the test's working directory (build/test/tests under ctest).
#include "PageTestSupport.h"

#include "ostrana/ui/OvModalPopupController.h"
#include "ostrana/ui/OvModalPopupView.h"
#include "ostrana/ui/OvPopupQueue.h"
#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct Layout {
    const char* name;
    platform::Screen screen;
    double scale; // pixels per point in the picture
};

const Layout kLayouts[] = {
    {"tablet", platform::Screen::tablet(), 1},
    {"phone", platform::Screen::phone(), 2},
};

class PagePictures : public ::testing::TestWithParam<Layout> {
protected:
    void write(const std::string& scene, const platform::View& root) {
        platform::OffscreenCanvas canvas(root.bounds().size, GetParam().scale);
        ASSERT_TRUE(canvas.isValid());
        canvas.draw(root);
        fs::path file = fs::path("ostrana-pages") / (scene + "-" + GetParam().name + ".png");
        ASSERT_TRUE(canvas.savePng(file));
        platform::Size pixels;
        ASSERT_TRUE(platform::Image::readPixelSize(file, pixels));
        EXPECT_EQ(pixels.width, std::round(root.bounds().width() * GetParam().scale));
    }
    // The game stands in as a calm blue field with a sandy floor, behind everything.
    static void gameBehind(platform::Window& window) {
        platform::Rect all = window.bounds();
        auto sky = platform::View::make(all);
        sky->setBackgroundColor(platform::Color::fromRGB255(124, 200, 240));
        auto floor = platform::View::make(
            platform::Rect::make(0, all.height() * 0.7, all.width(), all.height() * 0.3));
        floor->setBackgroundColor(platform::Color::fromRGB255(242, 194, 123));
        sky->addSubview(floor);
        window.insertSubview(sky, 0);
    }
};

std::string rowJson(const std::string& text, const std::string& subtext,
                    const std::string& extra = "") {
    return R"({"type": "list_item", "text": ")" + text + R"(", "subtext": ")" + subtext + "\"" +
           extra + "}";
}

} // namespace

TEST_P(PagePictures, APageTableAndAConfirmationOverIt) {
    pagetest::PageFixture f(GetParam().screen);
    gameBehind(f.host.window());
    f.container.pagesHaveBackBar = true;
    std::string home = f.servePage("home.ouid", R"({"groups": [{"items": []}]})");
    std::string friends = f.servePage(
        "friends.ouid",
        R"({"title": "Friends", "groups": [{"title": "Your friends", "items": [)" +
            rowJson("Ann", "Level 24 - three stars") + ", " + rowJson("Bo", "Level 9 - two stars") +
            ", " +
            rowJson("Cy", "Invite to a challenge",
                    R"(, "href": "ostrana://selectall", "yesnoconfirm": "Send Cy a challenge?")") +
            "]}]}");
    f.open(home);
    auto& page = f.open(friends);
    ASSERT_EQ(page.tableView().numberOfRows(0), 4) << "the back bar and three rows";
    f.host.advance(0.1);
    write("page-table", f.host.window());

    f.tapRow(0, 3);
    ASSERT_TRUE(page.modalViewController());
    f.host.advance(0.5);
    write("page-dialog", f.host.window());
}

TEST_P(PagePictures, APopupOverTheGame) {
    pagetest::PageFixture f(GetParam().screen);
    gameBehind(f.host.window());
    f.container.view()->removeFromSuperview();
    OvPopupQueue queue(f.host.window(), false);
    queue.enqueue(OvTheming::sharedInstance().uiDescriptionForPopupWithTitle(
        "Challenge won!", "Ann beat your score on level 24"));
    ASSERT_TRUE(queue.current());
    auto* popup = queue.current()->popupView();
    f.host.advance(0.5);
    // Placed where the game puts it: centred near the bottom of the screen.
    platform::Rect all = f.host.window().bounds();
    popup->setCenter({all.width() / 2, all.height() - 60});
    write("popup", f.host.window());
}

INSTANTIATE_TEST_SUITE_P(Layouts, PagePictures, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });
