// The bundle's pictures: every name the game asks for, in every layout, is a file of the
// bundle, at the size the game lays it out at, and every picture of the art's manifest is
// there at the size the manifest says.
#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "gameplay/GamePlayViewController.h"
#include "levels/LevelScene.h"
#include "physics/Animation.h"
#include "physics/PhysicsElements.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/ui/InterfaceLoader.h"
#include "shared/AppStatus.h"
#include "shared/DeviceLayout.h"
#include "shared/ElementKind.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// One entry of the manifest, sizes in pixels. A picture without cells keeps zeros in the last
// three fields, so frames > 0 is what marks a sheet.
struct Picture {
    double width = 0, height = 0;
    double cellWidth = 0, cellHeight = 0;
    int frames = 0;
};

// A file that cannot be opened or parsed fails the test but does not stop it here: gtest's ASSERT
// macros need a void function, so EXPECT is used and the caller still gets the value.
nlohmann::json readJson(const fs::path& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which the next line reports with the file's name.
    auto json = nlohmann::json::parse(in, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << file;
    return json;
}

fs::path imagesFolder() {
    return platform::Paths::bundle() / "images";
}

std::map<std::string, Picture> manifest() {
    std::map<std::string, Picture> pictures;
    auto json = readJson(imagesFolder() / "manifest.json");
    // If "images" is absent, indexing yields a null value, the loop runs zero times and the map
    // stays empty. Callers that need entries must check for that.
    for (const auto& entry : json["images"]) {
        Picture p;
        p.width = entry["width"].get<double>();
        p.height = entry["height"].get<double>();
        // An entry with "frames" must also have both cell sizes, as get<double>() throws on a
        // missing one.
        if (entry.contains("frames")) {
            p.cellWidth = entry["cellWidth"].get<double>();
            p.cellHeight = entry["cellHeight"].get<double>();
            p.frames = entry["frames"].get<int>();
        }
        // When a name occurs twice, the later entry replaces the earlier.
        pictures[entry["name"].get<std::string>()] = p;
    }
    return pictures;
}

// Every image an interface file names, in any of the properties that take one.
void collectInterfaceImages(const nlohmann::json& view, std::set<std::string>& names) {
    for (const char* key : {"image", "highlightedImage", "selectedImage", "disabledImage",
                            "backgroundImage", "highlightedBackgroundImage"})
        if (view.contains(key) && view[key].is_string() && !view[key].get<std::string>().empty())
            names.insert(view[key].get<std::string>());
    // Nested views are walked to any depth. The set keeps one copy of a name that several views
    // share.
    if (view.contains("subviews"))
        for (const auto& child : view["subviews"])
            collectInterfaceImages(child, names);
}

// The same device in two forms: the application is launched with the screen, while LevelScene
// takes the layout, so the two must agree. The name becomes a test's suffix and must be unique and
// made of letters, digits or underscores.
struct LayoutRun {
    const char* name;
    platform::Screen screen;
    DeviceLayout layout;
};

const LayoutRun kRuns[] = {
    {"tablet", platform::Screen::tablet(), DeviceLayout::Tablet},
    {"phone", platform::Screen::phone(), DeviceLayout::Phone},
    {"tallphone", platform::Screen::tallPhone(), DeviceLayout::TallPhone},
};

// The names the game itself asks for in one layout: the start-up and home screen, a level
// played for a few seconds on the real gameplay screen (its display, water strip and
// achievement bar), every level built by the real level builder, the animation service's
// sheets and the element catalogue for every kind.
std::set<std::string> namesTheGameAsksFor(const LayoutRun& run) {
    // Each host lives in its own scope, so two are never alive at once here, and the names are
    // copied out while the host that gathered them still exists.
    std::set<std::string> names;
    {
        testsupport::TestHost host;
        AppDelegate& app = host.launch(run.screen);
        host.advance(6.0);
        std::string error;
        // The returned screen is held until the block ends, so the level is still open during the
        // five seconds that follow. A failure to open is reported, and the rest of the walk goes
        // on.
        auto screen = GamePlayViewController::openLevel(1, *app.viewController->view(), error);
        EXPECT_TRUE(screen) << error;
        host.advance(5.0);
        PhysicsElements factory;
        // What the call returns is dropped; it is made only for the names it asks for.
        for (int kind = -1; kind <= 260; ++kind)
            factory.getImageWithTag(static_cast<ElementKind>(kind));
        for (const auto& n : platform::Image::namesAsked())
            names.insert(n);
    }
    // Every level is built in the run's layout under a fresh host. One that fails to build is
    // reported and the others still add their names.
    for (int level = 1; level <= 116; ++level) {
        testsupport::TestHost host;
        LevelScene scene(run.layout, level);
        EXPECT_TRUE(scene.result()) << run.name << " level " << level;
        for (const auto& n : platform::Image::namesAsked())
            names.insert(n);
    }
    return names;
}

// Holds no state; it only carries the layout. Its tests run as "Layouts/BundleArt", once per entry
// of kRuns, while the plain tests below belong to the suite "BundleArt" and run once, so a filter
// on "BundleArt.*" leaves the layout tests out.
class BundleArt : public ::testing::TestWithParam<LayoutRun> {};

TEST_P(BundleArt, EveryPictureTheGameAsksForIsInTheBundleAndTheManifest) {
    auto pictures = manifest();
    // Stops before the long walk, since with an empty manifest every name would fail.
    ASSERT_FALSE(pictures.empty()) << "no manifest: the art is drawn by the build";
    auto names = namesTheGameAsksFor(GetParam());
    // Enough ground to be a real walk: the splash, sheets, elements and the display.
    bool pad = GetParam().layout == DeviceLayout::Tablet;
    // The loop below would pass on an empty set, so these names prove the walk reached each part.
    // Both phone layouts expect the "~iphone" water picture.
    for (const char* expected :
         {"Logo0002.png", "Quorrin.png", "Glu Block animation.png", "Achievement bar opening.png",
          pad ? "Water10015~ipad.png" : "Water10015~iphone.png"})
        EXPECT_TRUE(names.count(expected)) << expected << " was never asked for";
    // Two separate checks: the game's own lookup must find the picture, and the manifest must list
    // exactly the same string, suffix included.
    for (const auto& name : names) {
        testsupport::TestHost host;
        EXPECT_FALSE(platform::Image::named(name)->isMissing())
            << GetParam().name << ": \"" << name << "\" is not in the bundle";
        EXPECT_TRUE(pictures.count(name)) << "\"" << name << "\" is not in the art's manifest";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BundleArt, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BundleArt, EveryInterfaceFileAndSheetNamesAPictureOfTheManifest) {
    testsupport::TestHost host;
    auto pictures = manifest();
    std::set<std::string> names;
    for (const auto& file : fs::directory_iterator(platform::Paths::bundle() / "interface"))
        if (file.path().extension() == ".json")
            collectInterfaceImages(readJson(file.path()), names);
    // Guards against a walk that found no interface files and so had nothing to check.
    ASSERT_GT(names.size(), 10u);
    auto sheets = readJson(imagesFolder() / "sheets.json");
    for (const auto& sheet : sheets["sheets"]) {
        auto name = sheet["file"].get<std::string>();
        names.insert(name);
        // Must come before the indexing below: pictures[name] would add an empty entry for an
        // unknown name, and the last loop would then find it.
        ASSERT_TRUE(pictures.count(name)) << name;
        const Picture& p = pictures[name];
        EXPECT_DOUBLE_EQ(p.cellWidth, sheet["cellWidth"].get<double>()) << name;
        EXPECT_DOUBLE_EQ(p.cellHeight, sheet["cellHeight"].get<double>()) << name;
        EXPECT_EQ(p.frames, sheet["frames"].get<int>()) << name;
    }
    for (const auto& name : names)
        EXPECT_TRUE(pictures.count(name)) << "\"" << name << "\" is not in the art's manifest";
}

TEST(BundleArt, EveryPictureOfTheManifestIsAFileOfItsSizeAndNothingElseIsThere) {
    testsupport::TestHost host;
    auto pictures = manifest();
    // The check runs both ways: first from each entry to its file, then from each file in the
    // folder back to an entry. An unreadable picture ends the test before the second part.
    for (const auto& [name, p] : pictures) {
        platform::Size pixels;
        ASSERT_TRUE(platform::Image::readPixelSize(imagesFolder() / name, pixels)) << name;
        EXPECT_EQ(pixels.width, p.width) << name;
        EXPECT_EQ(pixels.height, p.height) << name;
        if (p.frames > 0) {
            // One row of whole cells: a layer finds cell n at (n - 1) × the cell width.
            EXPECT_GE(pixels.width, p.frames * p.cellWidth - 1e-6) << name;
            // The width is the cells' total rounded up to a whole pixel. Three cells of 50.4 make
            // 151.2, so 152 passes, while 151 would cut the last cell short. The 1e-6 above
            // absorbs rounding in the product.
            EXPECT_LT(pixels.width, p.frames * p.cellWidth + 1) << name;
            // The height may round either way: a cell 40.4 high allows 40 or 41.
            EXPECT_GE(pixels.height, p.cellHeight - 0.5) << name;
            EXPECT_LT(pixels.height, p.cellHeight + 1) << name;
        }
        EXPECT_EQ(platform::Image::named(name)->scaleFactor(),
                  name.find("@2x") != std::string::npos ? 2.0 : 1.0)
            << name;
    }
    // Only pictures directly in the folder count, so manifest.json and sheets.json beside them are
    // passed over. The extensions are compared case-sensitively.
    for (const auto& file : fs::directory_iterator(imagesFolder())) {
        auto ext = file.path().extension();
        if (ext == ".png" || ext == ".jpg") {
            EXPECT_TRUE(pictures.count(file.path().filename().string()))
                << file.path().filename() << " is in the bundle but not in the manifest";
        }
    }
}

// Sizes the game lays these pictures out at: the tablet's frame for "@2x" (drawn 1:1 there),
// the phone's for the plain name, the screen's for a layout's backdrop. A button draws its
// image at the image's own size in points, so a tablet button's image holds twice its
// frame's pixels (the pack cards, level buttons and the unlock badge's plank).
struct GivenSize {
    // The file's exact name in the images folder, odd spaces included, and its expected size in
    // pixels, which may be fractional.
    const char* name;
    double width, height;
};

// The "@2x" and plain sizes are given separately because one is not always twice the other:
// "Amazing" is 258.4 wide against 161.5.
const GivenSize kGivenSizes[] = {
    {"Amazing@2x.png", 258.4, 43.2},
    {"Amazing.png", 161.5, 27},
    {"Excellent@2x.png", 311.2, 42.4},
    {"Awesome@2x.png", 280.8, 43.2},
    {"Good Work@2x.png", 237.6, 34.2},
    {"Well Done@2x.png", 231.6, 31.8},
    {"Buckup@2x.png", 241.6, 44},
    {"Level Completed@2x.png", 364.2, 31.8},
    {"Failed@2x.png", 308.7, 42.7},
    {"Failed.png", 176.4, 24.4},
    {"high score@2x.png", 512, 384},
    {"Popup@2x.png", 500.833, 399.167},
    {"Popup.png", 273.182, 217.727},
    {"PausePopup@2x.png", 600, 440},
    {"PausePopup.png", 310, 170},
    {"CompletePopup@2x.png", 580, 398},
    {"CompleteBar.png", 480, 32},
    {"CompleteBar_i5.png", 568, 32},
    {"SideBtn.png", 56, 48},
    {"SheetBoard@2x.png", 780, 660},
    {"SheetBoard.png", 448, 304},
    {"SmallBtn@2x.png", 148, 78},
    {"SmallBtn.png", 69, 36},
    {"BigBtn@2x.png", 538, 156},
    {"PackBtn1@2x.png", 940, 902},
    {"PackBtn1.png", 240, 225},
    {"LockPackBtn4@2x.png", 940, 902},
    {"RewardBtn.png", 240, 225},
    {"coming soon@2x.png", 940, 902},
    {"1st Level Button@2x.png", 200, 200},
    {"3rd Level Button lock .png", 55, 55},
    {"Level 4@2x.png", 200, 200},
    {"Header@2x.png", 804, 40},
    {"Header.png", 402, 20},
    {"Level Star@2x.png", 40, 40},
    {"StarLose@2x.png", 77.4, 74.4},
    {"StarLose.png", 51.6, 49.6},
    {"star gray@2x.png", 54, 54},
    {"Achievement bar opening.png", 907, 142},
    {"opening bar coin.png", 28, 29},
    {"AchievementBanner.png", 440, 56},
    {"AchievementBanner low.png", 440, 28},
    {"Yellow panel for aich.png", 490, 78},
    {"Quorrin.png", 600, 150},
    {"Brackwell~ipad.png", 1024, 768},
    {"Brackwell~iphone.png", 480, 320},
    {"Brackwell~iphone5.png", 568, 320},
    {"poster_christmas~ipad.png", 1024, 768},
    {"poster_christmas.png", 480, 320},
    {"poster_christmas_i5.png", 568, 320},
    {"PP2_1 copy.jpg", 1024, 768},
    {"pack04.jpg", 1024, 768},
    {"Pack Poster03.jpg", 1024, 768},
    {"zoomImage.jpg", 1024, 768},
    {"HolyWaterBtn@2x.png", 180, 180},
    {"PauseBtn@2x.png", 160, 120},
    {"ON Button 2@2x.png", 160, 100},
    {"Hand@2x.png", 63, 100},
    {"Hand.png", 31, 50},
    {"Arrow Red@2x.png", 60, 40},
    {"Arrow Yellow.png", 30, 20},
    {"Arrow line@2x.png", 300, 22},
    {"Arrow line 01@2x.png", 129, 24},
    {"Denger Zone0008~ipad.png", 1024, 45},
    {"Jar@2x.png", 100, 100},
    {"Jar.png", 50, 50},
    {"Block@2x.png", 160, 40},
    {"Block.png", 80, 26},
    {"Rope Joint.png", 17, 17},
    {"Cloudbg 3~ipad.png", 750, 574},
    {"Cloudbg 2Flip~iphone.png", 380.5, 215},
    {"BGCloud1~ipad.png", 1026, 504},
    {"Pack 3 Stars~ipad.png", 1024, 177},
    {"Pack 4 BG-2a~iPhone5.png", 568, 360},
    {"Pack 4 cloud 1.png", 119, 52},
    {"Water10015~ipad.png", 1024, 60},
    {"withStorePanel2@2x.png", 569, 223},
    {"withStorePanel4.png", 480, 33},
};

// Reads the files directly by path, so neither the manifest nor the game's lookup takes part. It
// covers only the pictures listed above.
TEST(BundleArt, PicturesHaveTheSizesTheGameLaysThemOutAt) {
    testsupport::TestHost host;
    for (const auto& given : kGivenSizes) {
        platform::Size pixels;
        ASSERT_TRUE(platform::Image::readPixelSize(imagesFolder() / given.name, pixels))
            << given.name;
        // Whole pixels cannot match a fractional size, so one pixel either way is allowed: 258.4
        // accepts 258 or 259, and 200 accepts 199 to 201.
        EXPECT_LE(std::fabs(pixels.width - given.width), 1.0) << given.name;
        EXPECT_LE(std::fabs(pixels.height - given.height), 1.0) << given.name;
    }
}

} // namespace
