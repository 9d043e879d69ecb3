// Our theme "ttmr_02" as the bundle ships it: packed with its root folder first, valid,
// holding every skin the interface asks for by name, and every image its skins name.
#include "ThemeTestSupport.h"

#include "ostrana/ui/OZipArchive.h"
#include "ostrana/ui/OvSkinValue.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Paths.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using platform::Value;
using themetest::GameThemeTest;

namespace {

// Two tests walk this list, one for the skins' presence and one for their images. A skin the
// interface newly asks for by name is covered by neither until it is added here.
const std::vector<std::string> kSkins = {
    "master",
    "pulltab/config",
    "pulltab/bottom/overlay_position",
    "pulltab/bottom/ostranatrimwell_portrait",
    "pulltab/bottom/ostranatrimwell_landscape",
    "pulltab/bottom/ostranatrimwell_portrait_ipad",
    "pulltab/bottom/ostranatrimwell_landscape_ipad",
    "banner",
    "lite_banner",
    "back_bar",
    "dialog_onebutton",
    "dialog_twobutton",
    "dialog_splash",
    "popup",
    "list_item",
    "list_item_badge",
    "ipad_background",
    "globalbackground_landscape",
    "globalbackground_portrait",
};

// Ids come back in the order of the skin's items. Items without a text id are skipped, and a skin
// without an items list gives an empty result.
std::vector<std::string> idsOf(const Value& skin) {
    std::vector<std::string> ids;
    if (const auto* items = OvSkinValue::array(skin, "items"))
        for (const Value& item : *items)
            if (auto id = OvSkinValue::string(item, "id"))
                ids.push_back(*id);
    return ids;
}

bool has(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(GameThemeTest, ThePackageStartsWithItsRootFolder) {
    OZipArchive zip;
    ASSERT_TRUE(zip.UnzipOpenFile(platform::Paths::bundle() / "ttmr_02.ostranatheme"));
    // The root folder is read from the archive itself, so this fails if the theme was packed
    // without its enclosing folder.
    EXPECT_EQ(zip.rootDirectory(), "ttmr_02");
    auto& theme = OvTheming::sharedInstance();
    EXPECT_EQ(theme.currentTheme(), "ttmr_02");
    EXPECT_TRUE(theme.validateTheme());
    // The name appears twice in the path: the outer folder belongs to the unpacked theme, the
    // inner one is the package's own root folder.
    EXPECT_EQ(theme.currentThemePath(), OvTheming::themeRootPath() / "ttmr_02" / "ttmr_02");
    EXPECT_TRUE(fs::exists(*theme.currentThemePath() / "master.otd"));
}

TEST_F(GameThemeTest, EverySkinTheInterfaceAsksForIsThere) {
    auto& theme = OvTheming::sharedInstance();
    for (const auto& name : kSkins)
        EXPECT_NE(theme.getSkinDescription(name), nullptr) << name;
    // The one-button dialog is compared as a whole, so a missing, added or reordered item fails.
    // The two-button dialog below just has to contain its ids and may hold others.
    EXPECT_EQ(idsOf(*theme.getSkinDescription("dialog_onebutton")),
              (std::vector<std::string>{"background", "title", "body", "okbutton", "buttontext1"}));
    auto two = idsOf(*theme.getSkinDescription("dialog_twobutton"));
    for (const char* id : {"title", "body", "button1", "button2", "buttontext1", "buttontext2"})
        EXPECT_TRUE(has(two, id)) << id;
    EXPECT_TRUE(has(idsOf(*theme.getSkinDescription("dialog_splash")), "okbutton"));
    EXPECT_TRUE(has(idsOf(*theme.getSkinDescription("back_bar")), "backbutton"));
    EXPECT_TRUE(has(idsOf(*theme.getSkinDescription("back_bar")), "backtext"));
    for (const char* name : {"popup", "banner", "lite_banner", "list_item"})
        EXPECT_NE(OvTheming::itemForId("background", theme.getSkinDescription(name).get()), nullptr)
            << name;
    // The popup takes its size from its background.
    EXPECT_EQ(OvTheming::dimensionsFromItem(
                  OvTheming::itemForId("background", theme.getSkinDescription("popup").get())),
              platform::Rect::make(0, 0, 300, 50));
    // The containers' bars have a challenges tab.
    EXPECT_EQ(theme.themeCapsString(), "challengestab,tabletbanners");
    EXPECT_TRUE(theme.backgroundImageInTheme());
    EXPECT_FALSE(theme.statusBarSkinInTheme());
}

TEST_F(GameThemeTest, ThePullTabHasItsFramesAndConfigurationOnEveryDevice) {
    auto& theme = OvTheming::sharedInstance();
    auto config = theme.getSkinDescription("pulltab/config");
    for (const char* device : {"iPad", "iPhone"}) {
        // Each device has its own block in the configuration, and the pointer is asserted because
        // the lookups that follow dereference it.
        const Value* settings = OvSkinValue::dictionary(*config, device);
        ASSERT_NE(settings, nullptr) << device;
        for (const char* key : {"contentwidth", "contentheight", "bordersize", "tabsize"})
            EXPECT_TRUE(OvSkinValue::number(*settings, key)) << device << " " << key;
        // The translations are a dictionary nested inside the device's settings, so a key placed
        // one level too high is not found here.
        const Value* translations = OvSkinValue::dictionary(*settings, "translations");
        ASSERT_NE(translations, nullptr);
        for (const char* key : {"offscreen", "tabvisible", "news", "fullvisibility"})
            EXPECT_TRUE(OvSkinValue::number(*translations, key)) << device << " " << key;
        for (const char* keyboard : {"keyboard_portrait", "keyboard_landscape"})
            EXPECT_NE(OvSkinValue::dictionary(*settings, keyboard), nullptr);
    }
    auto frames = theme.getSkinDescription("pulltab/bottom/overlay_position");
    for (const char* list : {"iPadFrames", "iPhoneRetina4Frames", "iPhoneFrames"}) {
        const Value::Array* items = OvSkinValue::array(*frames, list);
        ASSERT_NE(items, nullptr) << list;
        // Each frame list stands under its own key, while the lookup by id searches a list called
        // "items". Wrapping the list in a small skin lets the same lookup serve here.
        Value skin = Value::dictionary();
        skin.set("items", *items);
        for (const char* id : {"portrait", "portraitup", "landscapeleft", "landscaperight"}) {
            platform::Rect frame = OvTheming::dimensionsFromItem(OvTheming::itemForId(id, &skin));
            // Just the size is checked: an empty frame would leave nothing to see, while a
            // position may lie anywhere.
            EXPECT_GT(frame.size.width, 0) << list << " " << id;
            EXPECT_GT(frame.size.height, 0) << list << " " << id;
        }
    }
    // Two of the four tab skins stand for the rest, crossing both differences: phone in portrait
    // and tablet in landscape.
    for (const char* tabs : {"pulltab/bottom/ostranatrimwell_portrait",
                             "pulltab/bottom/ostranatrimwell_landscape_ipad"}) {
        // The skin is held in a local so that it outlives the pointers looked up in it.
        auto skin = theme.getSkinDescription(tabs);
        const Value* tab = OvTheming::itemForId("newstab", skin.get());
        ASSERT_NE(tab, nullptr) << tabs;
        EXPECT_EQ(OvSkinValue::string(*tab, "type"), "tab");
        EXPECT_EQ(OvSkinValue::string(*tab, "href"), "newsfeed.ouid");
        EXPECT_NE(OvTheming::itemForId("backbutton", skin.get()), nullptr);
    }
}

TEST_F(GameThemeTest, EveryImageTheSkinsNameIsInThePackage) {
    auto& theme = OvTheming::sharedInstance();
    int images = 0;
    for (const auto& name : kSkins) {
        auto skin = theme.getSkinDescription(name);
        ASSERT_NE(skin, nullptr);
        const Value::Array* items = OvSkinValue::array(*skin, "items");
        // A skin without an items list is passed over. In the others each item is tried for every
        // key that can name an image, since one item may name several, such as a normal and a
        // pressed look.
        for (std::size_t i = 0; items && i < items->size(); ++i)
            for (const char* key : {"themesrc", "image", "depressedimage", "expandimage",
                                    "contractimage", "onlineimage", "offlineimage"})
                if (auto path = OvSkinValue::string((*items)[i], key)) {
                    auto image = theme.getImageFromPath(*path);
                    // This has to be an assertion that ends the test, because the next lines go
                    // through the pointer. The message gives both the skin and the path, which the
                    // loops would otherwise hide.
                    ASSERT_NE(image, nullptr) << name << " " << *path;
                    // A pointer alone proves little, since an image object can exist and still be
                    // marked as missing.
                    EXPECT_FALSE(image->isMissing());
                    EXPECT_EQ(image->scaleFactor(), 2); // the tablet's screen takes the twin
                    ++images;
                }
    }
    // Without this floor the test would pass having checked nothing, for instance if the items or
    // the image keys were renamed and the loops found no paths.
    EXPECT_GT(images, 30);
    // These two are asked for by path, so they are checked whether or not a skin names them.
    ASSERT_NE(theme.getImageFromPath("images/global_components/badge.png"), nullptr);
    ASSERT_NE(theme.getImageFromPath("images/ipad_specific/spinner.png"), nullptr);
}

} // namespace
