// What the theme answers from its files: images and their "@2x" twins, colours and the
// master skin's settings, capabilities, and the built-in page descriptions.
#include "ThemeTestSupport.h"

#include "ostrana/core/OvAbstractServerData.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using platform::Color;
using platform::Value;
using themetest::ThemeTest;
using themetest::ZipEntry;

namespace {

const platform::Screen kSingleResolution({1024, 768}, 1, platform::UserInterfaceIdiom::Pad);

class LookupTest : public ThemeTest {
protected:
    void selectWith(const std::vector<ZipEntry>& entries) {
        std::vector<ZipEntry> all = entries;
        all.push_back({"master.otd",
                       R"({"accent": "3366CC", "shade": "00000080", "loop": "accent",
                           "bad": 12, "tablebackgroundcolor": "accent",
                           "tableitemseparatorcolor": "FF0000", "tableitemshaveseparator": 2,
                           "tablegroupheaderheight": "26"})"});
        writePackage("probe", all, "probe");
        OvTheming::sharedInstance().setCurrentTheme(std::string("probe"));
    }
    fs::path themePath() const { return cacheFolder() / "probe" / "probe"; }
};

TEST_F(LookupTest, TwinPathsInsertTheMarkBeforeTheLastExtension) {
    struct Case {
        const char* path;
        const char* twin;
    };
    for (auto c : {Case{"images/a.png", "images/a@2x.png"}, Case{"a.b/c.d.png", "a.b/c.d@2x.png"},
                   Case{"images/noext", "images/noext@2x"}, Case{"dir.v2/file", "dir.v2/file@2x"},
                   Case{"x.jpg", "x@2x.jpg"}})
        EXPECT_EQ(OvTheming::at2xStringFromPath(c.path), c.twin) << c.path;
}

TEST_F(LookupTest, ADoubleResolutionScreenPrefersTheTwin) {
    selectWith({{"images/both.png", themetest::pngBytes(10, 6, 0xff0000ff)},
                {"images/both@2x.png", themetest::pngBytes(20, 12, 0x00ff00ff)},
                {"images/plain.png", themetest::pngBytes(10, 6, 0xff0000ff)}});
    auto& theme = OvTheming::sharedInstance();
    auto both = theme.getImageFromPath("theme://images/both.png");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->name(), "images/both@2x.png");
    EXPECT_EQ(both->size(), (platform::Size{10, 6}));
    auto plain = theme.getImageFromPath("images/plain.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->name(), "images/plain.png");
    EXPECT_EQ(theme.getImageFromPath("images/none.png"), nullptr);
    EXPECT_EQ(theme.getImageFromPath(""), nullptr);
}

TEST_F(LookupTest, ASingleResolutionScreenHalvesATwinOnce) {
    platform::Screen::setMain(kSingleResolution);
    selectWith({{"images/only@2x.png", themetest::pngBytes(20, 12, 0x3366ccff)}});
    auto& theme = OvTheming::sharedInstance();
    EXPECT_FALSE(theme.deviceIsDoubleResolution());
    auto first = theme.getImageFromPath("images/only.png");
    ASSERT_NE(first, nullptr);
    // The twin answers at its full pixel size; halving waits for the run loop.
    EXPECT_EQ(first->name(), "images/only@2x.png");
    EXPECT_EQ(first->size(), (platform::Size{20, 12}));
    platform::RunLoop::main().runOnce();

    EXPECT_FALSE(fs::exists(themePath() / "images/only@2x.png"));
    platform::Size pixels;
    ASSERT_TRUE(platform::Image::readPixelSize(themePath() / "images/only.png", pixels));
    EXPECT_EQ(pixels, (platform::Size{10, 6}));
    auto second = theme.getImageFromPath("images/only.png");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name(), "images/only.png");
    EXPECT_EQ(second->size(), (platform::Size{10, 6}));
}

TEST_F(LookupTest, ColourStringsAndNamedColours) {
    selectWith({});
    auto& theme = OvTheming::sharedInstance();
    struct Case {
        const char* string;
        Color colour;
    };
    const Case cases[] = {
        {"FF000080", {1, 0, 0, 128 / 255.0}},
        {"00FF00", {0, 1, 0, 1}},
        {"00ff00", {0, 1, 0, 1}},
        {"accent", {0x33 / 255.0, 0x66 / 255.0, 0xCC / 255.0, 1}},
        {"shade", {0, 0, 0, 128 / 255.0}},
        // A named colour is read once as hexadecimal, never looked up again.
        {"loop", Color::clear()},
        // A named colour that is not a string is absent; the name itself is no colour.
        {"bad", Color::clear()},
        {"FF00", Color::clear()},
        {"", Color::clear()},
        {"GG0000", Color::clear()},
        {"FF000", Color::clear()},
        {"FF0000A", {1, 0, 0, 1}},
        {"FF00008000", {1, 0, 0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(theme.uiColorFromString(c.string), c.colour) << c.string;
    EXPECT_EQ(theme.getMasterConfigShortcutColorFromId("missing"), std::nullopt);
    EXPECT_EQ(theme.getMasterConfigShortcutColorFromId("accent"),
              (Color{0x33 / 255.0, 0x66 / 255.0, 0xCC / 255.0, 1}));
}

TEST_F(LookupTest, TableSettingsOfTheMasterSkin) {
    selectWith({});
    auto& theme = OvTheming::sharedInstance();
    EXPECT_EQ(theme.getMasterConfigTableBackgroundColour(),
              (Color{0x33 / 255.0, 0x66 / 255.0, 0xCC / 255.0, 1}));
    EXPECT_EQ(theme.getMasterConfigTableItemSeparatorColor(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(theme.getMasterConfigTableHeaderColour(), std::nullopt);
    EXPECT_EQ(theme.getMasterConfigTableSeparatorStyle(), 0);
    EXPECT_EQ(theme.getMasterConfigTableHeaderHeight(), 26);
    EXPECT_EQ(theme.getMasterConfigScrollIndicatorStyle(), 2);
}

TEST_F(LookupTest, ScrollIndicatorsAreWhiteUnlessTheMasterSaysOtherwise) {
    for (auto [value, style] : {std::pair{R"("white")", 2}, {R"("black")", 1}, {R"("grey")", 1}}) {
        OvTheming::releaseSharedInstance();
        fs::remove_all(cacheFolder());
        writePackage("probe",
                     {{"master.otd", std::string(R"({"tablescrollindicatorcolor": )") + value +
                                         R"(, "tableitemshaveseparator": 1})"}},
                     "probe");
        auto& theme = OvTheming::sharedInstance();
        theme.setCurrentTheme(std::string("probe"));
        EXPECT_EQ(theme.getMasterConfigScrollIndicatorStyle(), style) << value;
        EXPECT_EQ(theme.getMasterConfigTableSeparatorStyle(), 1);
    }
}

TEST_F(LookupTest, CapabilitiesListWhatTheThemeHasInOrder) {
    const std::string empty = R"({"items": []})";
    selectWith({{"form_switchpicturetwoline.otd", empty},
                {"globalnav_landscape.otd", R"({"items": [{"id": "giftingtab"}]})"},
                {"globalnav_portrait.otd", R"({"items": [{"id": "challengestab"}]})"},
                {"find_friends_images.otd", R"({"items": [{"id": "contacts_find_friend"}]})"},
                {"group_footer.otd", empty},
                {"pulltab/top/ostranatrimwell_landscape_ipad.otd", empty}});
    auto& theme = OvTheming::sharedInstance();
    // Nothing is known before the theme path is worked out by a first read.
    theme.validateTheme();
    EXPECT_EQ(theme.themeCapsString(), "form_switchpicturetwoline,giftingtab,challengestab,"
                                       "findfriendsimages,groupfooterimage,tabletbanners");
}

TEST_F(LookupTest, AThemeWithoutTheSkinsHasNoCapabilities) {
    selectWith({{"globalnav_landscape.otd", R"({"items": [{"id": "profiletab"}]})"}});
    auto& theme = OvTheming::sharedInstance();
    EXPECT_EQ(OvTheming().themeCapsString(), std::nullopt);
    theme.validateTheme();
    EXPECT_EQ(theme.themeCapsString(), "");
}

TEST_F(LookupTest, BuiltInDescriptionsCarryTheirSkinAndTexts) {
    selectWith({});
    auto& theme = OvTheming::sharedInstance();
    auto dialog =
        theme.uiDescriptionForTwoButtonDialogWithTitle("Challenge Results", "Body", "Yes", "No");
    EXPECT_EQ(dialog->dataType(), static_cast<int>(ServerDataType::UiDescription));
    EXPECT_EQ(dialog->url(), std::nullopt);
    EXPECT_EQ(dialog->fetchPriority(), 10000);
    EXPECT_EQ(dialog->mainDataDictionary(), *platform::Json::parse(R"({
        "uitype": "dialog_twobutton",
        "uidata": {"type": "dialog_twobutton", "title": "Challenge Results", "body": "Body",
                   "buttontext1": "Yes", "buttontext2": "No"}})"));
    EXPECT_EQ(theme.uiDescriptionForSplashDialog()->mainDataDictionary(),
              *platform::Json::parse(R"({"uitype": "dialog_splash",
                                         "uidata": {"type": "dialog_splash"}})"));
    EXPECT_EQ(theme.uiDescriptionForPopupWithTitle("T", "B")->mainDataDictionary()["uidata"],
              *platform::Json::parse(R"({"type": "popup", "title": "T", "body": "B"})"));
    EXPECT_EQ(theme.uiDescriptionForNoConnection()->mainDataDictionary()["uidata"],
              *platform::Json::parse(R"({"type": "dialog_onebutton",
                  "title": "Internet Unavailable",
                  "body": "\nYou are not currently connected to the Internet.\n\nPlease try again later.",
                  "buttontext1": "OK"})"));
    EXPECT_EQ(
        theme.uiDescriptionForFullScreenSplashAsLandscape(true)->mainDataDictionary()["uitype"],
        Value("ipad_splash_landscape"));
    platform::Screen::setMain(platform::Screen::phone());
    EXPECT_EQ(
        theme.uiDescriptionForFullScreenSplashAsLandscape(false)->mainDataDictionary()["uitype"],
        Value("splash_portrait"));
}

TEST_F(LookupTest, TheBackBarGoesFirstOnceAndNeverIntoAPageWithoutGroups) {
    auto page = std::make_shared<OvAbstractServerData>();
    page->setMainDataDictionary(*platform::Json::parse(
        R"({"groups": [{"title": "A", "items": [{"type": "list_item"}]}, {"items": []}]})"));
    OvTheming::addBackButttonBarToUiDescription(page.get());
    OvTheming::addBackButttonBarToUiDescription(page.get());
    EXPECT_EQ(page->mainDataDictionary()["groups"],
              *platform::Json::parse(
                  R"([{"title": "A", "items": [{"type": "back_bar", "backtext": "Back"},
                                     {"type": "list_item"}]}, {"items": []}])"));

    for (const char* document : {R"({"title": "none"})", R"({"groups": []})", R"({"groups": "x"})",
                                 R"({"groups": [{"title": "no items"}]})"}) {
        auto other = std::make_shared<OvAbstractServerData>();
        Value data = *platform::Json::parse(document);
        other->setMainDataDictionary(data);
        OvTheming::addBackButttonBarToUiDescription(other.get());
        EXPECT_EQ(other->mainDataDictionary(), data) << document;
    }
    OvTheming::addBackButttonBarToUiDescription(nullptr);
}

TEST_F(LookupTest, TheStockRotationAnswerFollowsTheSessionsList) {
    auto& session = OvPrivateSession::sharedInstance();
    session.lockToOrientationList({3, 4});
    EXPECT_TRUE(OvTheming::shouldAutorotateToInterfaceOrientationStockAnswer(4));
    EXPECT_FALSE(OvTheming::shouldAutorotateToInterfaceOrientationStockAnswer(1));
    session.lockToOrientationList({});
    int current = session.currentDeviceOrientation();
    EXPECT_TRUE(OvTheming::shouldAutorotateToInterfaceOrientationStockAnswer(current));
    EXPECT_FALSE(OvTheming::shouldAutorotateToInterfaceOrientationStockAnswer(current + 1));
}

TEST_F(LookupTest, BackgroundImagesDependOnTheDevice) {
    const std::string background =
        R"({"items": [{"id": "background", "type": "image", "themesrc": "images/bg.png"}]})";
    selectWith({{"images/bg.png", themetest::pngBytes(4, 4, 0xffffffff)},
                {"ipad_background.otd", background},
                {"globalbackground_landscape.otd", background},
                {"basicbackground_landscape.otd", R"({"items": [{"id": "background"}]})"}});
    auto& theme = OvTheming::sharedInstance();
    EXPECT_TRUE(theme.backgroundImageInTheme());
    EXPECT_NE(theme.getIPadBackgroundImageForTheme(), nullptr);
    EXPECT_NE(theme.getBackgroundImageForTheme(true), nullptr); // the session starts in landscape
    EXPECT_EQ(theme.getBackgroundImageForTheme(false), nullptr);
    platform::Screen::setMain(platform::Screen::phone());
    EXPECT_FALSE(theme.backgroundImageInTheme()); // the portrait one is missing
}

} // namespace
