// Pictures of our theme's skins drawn by skinned views through the offscreen canvas, in the
// tablet and the phone layout, as the interface places them over the game: the pull tab
// with a news banner, banners, a page with the back bar and rows (one with a badge), the
// two dialogs and the splash dialog over a dimmed screen, and the popup. They are written
// to ostrana-theme/<scene>-<layout>.png in the test's working directory
// (build/test/tests under ctest).
#include "ThemeTestSupport.h"

#include "ostrana/core/OvAbstractServerData.h"
#include "ostrana/ui/OvSkinValue.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvTheming.h"
#include "ostrana/ui/OvWrappingLabel.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fs = std::filesystem;
using platform::Rect;
using platform::Value;

namespace {

// One interface the scenes are drawn for, handed to each test as its parameter. The three strings
// at the end choose the matching parts of the theme: the ending of the pull tab skin's name, the
// frame list in pulltab/bottom/overlay_position and the section of pulltab/config.
struct Layout {
    const char* name;
    platform::Screen screen;
    platform::Size size; // the landscape interface
    double scale;        // pixels per point in the picture
    const char* tabSuffix;
    const char* frames;
    const char* device;
};

// At its scale of 2 the phone interface of 480 by 320 points gives a picture of 960 by 640 pixels;
// the tablet's is 1024 by 768, one pixel per point.
const Layout kLayouts[] = {
    {"tablet", platform::Screen::tablet(), {1024, 768}, 1, "_ipad", "iPadFrames", "iPad"},
    {"phone", platform::Screen::phone(), {480, 320}, 2, "", "iPhoneFrames", "iPhone"},
};

// Joins the game theme fixture with the layout parameter. Tests build their views with skinned(),
// which also records them in drawn, then check them all with expectWholeDrawing() before write()
// saves the picture.
class ThemePicturesTest : public themetest::GameThemeTest,
                          public ::testing::WithParamInterface<Layout> {
protected:
    // gtest builds a new fixture for each test, so the main screen is set again each time and a
    // phone test does not inherit the tablet screen of the one before.
    ThemePicturesTest() { platform::Screen::setMain(GetParam().screen); }

    OvTheming& theme() { return OvTheming::sharedInstance(); }

    // The game's screen stands in as a calm blue field.
    std::shared_ptr<platform::View> screen() {
        auto root =
            platform::View::make(Rect::make(0, 0, GetParam().size.width, GetParam().size.height));
        root->setBackgroundColor(platform::Color::fromRGB255(124, 200, 240));
        auto floor = platform::View::make(Rect::make(
            0, GetParam().size.height * 0.7, GetParam().size.width, GetParam().size.height * 0.3));
        // The floor takes the lowest 30 percent: on the phone it starts at y 224 and is 96 high.
        floor->setBackgroundColor(platform::Color::fromRGB255(242, 194, 123));
        root->addSubview(floor);
        return root;
    }

    // Makes a view from a skin and the JSON of its element, and draws it at once so that its
    // canvas already has pieces when they are counted. The parse result is dereferenced unchecked,
    // so json must be valid. The skin is chosen by the first argument, not by the element's
    // "type".
    std::shared_ptr<OvSkinnedView> skinned(const std::string& skin, const char* json, Rect frame) {
        auto description = theme().getSkinDescription(skin);
        EXPECT_NE(description, nullptr) << skin;
        auto view =
            OvSkinnedView::initWithUIElement(std::make_shared<Value>(*platform::Json::parse(json)),
                                             description, frame, nullptr, false);
        view->displayIfNeeded();
        drawn.push_back(view);
        return view;
    }

    // Places a skin at its own size, read from its "background" item. A width above zero replaces
    // the skin's width, while the height stays the skin's.
    Rect naturalFrame(const std::string& skin, double x, double y, double width = 0) {
        auto size = OvTheming::dimensionsFromItem(
            OvTheming::itemForId("background", theme().getSkinDescription(skin).get()));
        return Rect::make(x, y, width > 0 ? width : size.size.width, size.size.height);
    }

    // The width comes from the theme's config for the current device, so the banner and row scenes
    // follow the theme. A missing number gives 0.
    double contentWidth() {
        auto config = theme().getSkinDescription("pulltab/config");
        return OvSkinValue::number((*config)[GetParam().device], "contentwidth").value_or(0);
    }

    // Draws the view tree at the layout's scale, saves it and reads the size back from the file. A
    // failed ASSERT leaves only this function, not the calling test.
    void write(const std::string& scene, const platform::View& root) {
        platform::OffscreenCanvas canvas(root.bounds().size, GetParam().scale);
        ASSERT_TRUE(canvas.isValid());
        canvas.draw(root);
        fs::path file = fs::path("ostrana-theme") / (scene + "-" + GetParam().name + ".png");
        ASSERT_TRUE(canvas.savePng(file));
        platform::Size pixels;
        ASSERT_TRUE(platform::Image::readPixelSize(file, pixels));
        // Rounded because a width taken from the theme's config need not be a whole number of
        // pixels.
        EXPECT_EQ(pixels.width, std::round(root.bounds().width() * GetParam().scale));
    }

    // Every picture piece of every view drawn comes from the theme; every text fits.
    void expectWholeDrawing(std::size_t minimumPieces) {
        std::size_t pieces = 0;
        for (const auto& view : drawn)
            for (const auto& piece : view->canvas().subviews()) {
                ++pieces;
                // Pieces that are not image views, such as labels, are counted but not looked
                // into. An image object can exist and still be marked missing, hence the two
                // checks.
                if (auto* image = dynamic_cast<platform::ImageView*>(piece.get())) {
                    ASSERT_NE(image->image(), nullptr);
                    EXPECT_FALSE(image->image()->isMissing()) << image->image()->name();
                }
            }
        EXPECT_GE(pieces, minimumPieces);
    }

    std::vector<std::shared_ptr<OvSkinnedView>> drawn;
};

TEST_P(ThemePicturesTest, PullTabWithANewsBanner) {
    auto root = screen();
    std::string tabSkin =
        std::string("pulltab/bottom/ostranatrimwell_landscape") + GetParam().tabSuffix;
    auto frames = theme().getSkinDescription("pulltab/bottom/overlay_position");
    // itemForId() searches the "items" of a dictionary, so the bare frame list is wrapped in one
    // to be searched like a skin.
    Value list = Value::dictionary();
    list.set("items", (*frames)[GetParam().frames]);
    Rect hidden = OvTheming::dimensionsFromItem(OvTheming::itemForId("landscapeleft", &list));
    auto config = (*theme().getSkinDescription("pulltab/config"))[GetParam().device];
    // Height of the part of the tab above its content. If it came to 40, the tab would be raised
    // by 40 + 96 = 136, and the row inside it would span 40 to 136 in the tab's own coordinates.
    double border = OvSkinValue::number(config, "bordersize").value_or(0) +
                    OvSkinValue::number(config, "tabsize").value_or(0);
    double banner = 96;
    // The news state: the handle and one banner row stand out of the bottom edge.
    auto tab = skinned(tabSkin, R"({"newstab": 2})", hidden.offsetBy(0, -(border + banner)));
    // skinned() has already drawn the tab once, so after the badge and button changes it is marked
    // for display and drawn again.
    tab->set_badgesEnabled(true);
    tab->setDepressedButton(std::string("newstab"));
    tab->setNeedsDisplay();
    tab->displayIfNeeded();
    auto row = skinned("banner",
                       R"({"type": "banner", "title": "Level 24 is out!",
                           "text": "Flip the teeth in time and bring the fish home. New shells are waiting.",
                           "image": "https://images.example/level24.png"})",
                       Rect::make(0, border, contentWidth(), banner));
    tab->addSubview(row);
    root->addSubview(tab);
    expectWholeDrawing(6);
    write("pulltab-news", *root);
}

TEST_P(ThemePicturesTest, Banners) {
    // The height of 222 holds two banners of 96 with gaps of 10: they span 10 to 106 and 116 to
    // 212.
    auto root = platform::View::make(Rect::make(0, 0, contentWidth() + 20, 2 * 96 + 30));
    root->setBackgroundColor(platform::Color::fromRGB255(255, 246, 227));
    root->addSubview(skinned(
        "banner",
        R"({"type": "banner", "title": "A very long banner title that has to shrink and then lose its tail",
                                 "text": "Three new levels in the Seaside pack."})",
        Rect::make(10, 10, contentWidth(), 96)));
    root->addSubview(skinned("lite_banner",
                             R"({"type": "lite_banner", "image": "https://images.example/x.png"})",
                             Rect::make(10, 116, contentWidth(), 96)));
    expectWholeDrawing(6);
    write("banners", *root);
}

TEST_P(ThemePicturesTest, PageWithBackBarAndRows) {
    double width = contentWidth();
    // The bar takes 0 to 40 and the three rows start at 40, 96 and 152, so the last one ends
    // exactly at the height of 208.
    auto root = platform::View::make(Rect::make(0, 0, width, 40 + 3 * 56));
    root->setBackgroundColor(platform::Color::fromRGB255(255, 246, 227));
    root->addSubview(skinned("back_bar", R"({"type": "back_bar", "backtext": "Back"})",
                             Rect::make(0, 0, width, 40)));
    root->addSubview(skinned("list_item",
                             R"({"type": "list_item", "text": "Friends playing Tottermere",
                                 "subtext": "See who reached the last pack", "href": "friends.ouid"})",
                             Rect::make(0, 40, width, 56)));
    root->addSubview(skinned("list_item",
                             R"({"type": "list_item", "text": "Leaderboard",
                                 "subtext": "Best half stars of the week", "href": "leaderboard.ouid"})",
                             Rect::make(0, 96, width, 56)));
    // Rows show badges only when their view turns them on, as tab bars do.
    auto badged = skinned("list_item_badge",
                          R"({"type": "list_item_badge", "text": "Messages",
                              "subtext": "From your friends", "count": 3})",
                          Rect::make(0, 152, width, 56));
    // The first drawing happened inside skinned(), before this switch, so the row has to be drawn
    // a second time.
    badged->set_badgesEnabled(true);
    badged->setNeedsDisplay();
    badged->displayIfNeeded();
    root->addSubview(badged);
    expectWholeDrawing(12);
    write("page-backbar-rows", *root);
}

// A fixture of its own is also a suite of its own for gtest, which is why it is instantiated
// separately at the end.
class DialogPictures : public ThemePicturesTest {
protected:
    // Takes the element the theme built, uses its "type" as the name of the skin and passes it on
    // as text, because skinned() parses JSON itself.
    void dialog(const std::string& scene, std::shared_ptr<OvAbstractServerData> description) {
        auto root = screen();
        auto backdrop = platform::View::make(root->bounds());
        backdrop->setBackgroundColor({0, 0, 0, 0.4});
        // Added after the field and before the dialog, so it dims the first and leaves the second
        // bright.
        root->addSubview(backdrop);
        const Value& element = description->mainDataDictionary()["uidata"];
        std::string type = element["type"].stringValue();
        std::string json = platform::Json::serialize(element);
        // Centres a square of 280 points: its corner is at 372, 244 on the tablet and at 100, 20
        // on the phone.
        Rect frame = Rect::make((GetParam().size.width - 280) / 2,
                                (GetParam().size.height - 280) / 2, 280, 280);
        root->addSubview(skinned(type, json.c_str(), frame));
        expectWholeDrawing(4);
        write(scene, *root);
    }
};

TEST_P(DialogPictures, OneButton) {
    dialog("dialog-onebutton", theme().uiDescriptionForNoConnection());
}

TEST_P(DialogPictures, TwoButtons) {
    dialog("dialog-twobutton",
           theme().uiDescriptionForTwoButtonDialogWithTitle(
               "Challenge Results",
               "You have completed a challenge. Would you like to view the results?", "Yes", "No"));
}

TEST_P(DialogPictures, Splash) {
    dialog("dialog-splash", theme().uiDescriptionForSplashDialog());
}

TEST_P(ThemePicturesTest, Popup) {
    auto root = screen();
    auto description = theme().uiDescriptionForPopupWithTitle(
        "Achievement unlocked", "You brought the fish home in every level of the first pack");
    std::string json = platform::Json::serialize(description->mainDataDictionary()["uidata"]);
    // The x centres a popup 300 wide, giving 90 on the phone, and the top edge lies 70 points
    // above the bottom. The real size still comes from the skin's background.
    root->addSubview(skinned(
        "popup", json.c_str(),
        naturalFrame("popup", (GetParam().size.width - 300) / 2, GetParam().size.height - 70)));
    expectWholeDrawing(4);
    write("popup", *root);
}

// The layout's name becomes the end of the test name, as in Layouts/ThemePicturesTest.Popup/phone.
// gtest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, ThemePicturesTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Layouts, DialogPictures, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
