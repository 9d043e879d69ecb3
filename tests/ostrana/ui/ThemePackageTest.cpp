// The theme package: its root folder, lazy unpacking into the cache and the cache wipe,
// refused names and entries, damaged entries, and skin descriptions read from it.
#include "ThemeTestSupport.h"

#include "ostrana/ui/OZipArchive.h"
#include "ostrana/ui/OvThemeRelativePath.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace fs = std::filesystem;
using platform::Log;
using themetest::ThemeTest;
using themetest::ZipEntry;

namespace {

std::vector<std::string> filesBelow(const fs::path& folder) {
    std::vector<std::string> found;
    if (!fs::exists(folder))
        return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            found.push_back(fs::relative(entry.path(), folder).string());
    std::sort(found.begin(), found.end());
    return found;
}

class PackageTest : public ThemeTest {};

TEST_F(PackageTest, RootFolderIsTheFirstEntryWhenItIsAFolder) {
    struct Case {
        std::vector<ZipEntry> entries;
        std::string root;
        std::string message;
    };
    std::vector<Case> cases = {
        {{{"ttmr_02/", ""}, {"ttmr_02/master.otd", "{}"}}, "ttmr_02", ""},
        {{{"a/b/", ""}, {"a/b/master.otd", "{}"}}, "ab", ""},
        {{{"master.otd", "{}"}, {"ttmr_02/", ""}}, "", "Root directory not found"},
        {{{"../", ""}}, "", "Root directory refused"},
        {{{"/", ""}}, "", "Root directory refused"},
        {{{"bad\\", ""}}, "", "Root directory refused"},
    };
    for (const auto& c : cases) {
        fs::path file = bundle / "case.zip";
        ASSERT_TRUE(themetest::writeZip(file, c.entries));
        OZipArchive zip;
        std::vector<std::string> messages;
        zip.errorMessage = [&](const std::string& m) { messages.push_back(m); };
        ASSERT_TRUE(zip.UnzipOpenFile(file));
        EXPECT_EQ(zip.rootDirectory(), c.root) << c.entries.front().name;
        if (c.message.empty())
            EXPECT_TRUE(messages.empty());
        else
            EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.entries.front().name;
    }
}

TEST_F(PackageTest, AnArchiveWithoutEntriesHasNoRootFolder) {
    // minizip does not open an archive that holds no entry at all, so such a package
    // never gets as far as its root folder.
    fs::path file = bundle / "empty.zip";
    ASSERT_TRUE(themetest::writeZip(file, {}));
    OZipArchive zip;
    std::vector<std::string> messages;
    zip.errorMessage = [&](const std::string& m) { messages.push_back(m); };
    EXPECT_FALSE(zip.UnzipOpenFile(file));
    EXPECT_FALSE(zip.isOpen());
    EXPECT_EQ(zip.rootDirectory(), "");
    EXPECT_EQ(messages, std::vector<std::string>{"Failed"});
    EXPECT_FALSE(zip.UnzipSpecifiedFile("anything", host.home() / "unpack"));
    EXPECT_FALSE(fs::exists(host.home() / "unpack"));
}

TEST_F(PackageTest, FilesAreUnpackedOneAtATimeWhenFirstNeeded) {
    writePackage("probe",
                 {{"master.otd", R"({"accent": "3366CC"})"},
                  {"popup.otd", R"({"items": []})"},
                  {"images/a.png", themetest::pngBytes(4, 4, 0xff0000ff)}},
                 "probe");
    auto& theme = OvTheming::sharedInstance();
    EXPECT_EQ(theme.setCurrentTheme(std::string("probe")), "probe");
    fs::path themePath = cacheFolder() / "probe" / "probe";
    EXPECT_EQ(theme.currentThemePath(), themePath);
    EXPECT_TRUE(filesBelow(cacheFolder()).empty());

    OvError error;
    EXPECT_TRUE(theme.validateTheme(&error));
    EXPECT_EQ(filesBelow(themePath), std::vector<std::string>{"master.otd"});
    EXPECT_EQ(themetest::readFile(themePath / "master.otd"), R"({"accent": "3366CC"})");

    ASSERT_NE(theme.getSkinDescription("popup"), nullptr);
    EXPECT_EQ(filesBelow(themePath), (std::vector<std::string>{"master.otd", "popup.otd"}));
}

TEST_F(PackageTest, ALaterLaunchReadsTheCacheWithoutUnpackingAgain) {
    writeMinimalPackage();
    OvTheming::sharedInstance().setCurrentTheme(std::string("probe"));
    ASSERT_TRUE(OvTheming::sharedInstance().validateTheme());
    fs::path master = cacheFolder() / "probe" / "probe" / "master.otd";
    // What the cache holds wins over the package from now on.
    themetest::writeFile(master, R"({"accent": "00FF00"})");

    OvTheming::releaseSharedInstance();
    auto& relaunched = OvTheming::sharedInstance();
    relaunched.setCurrentTheme(std::string("probe"));
    ASSERT_TRUE(relaunched.validateTheme());
    EXPECT_EQ(relaunched.uiColorFromString("accent"), (platform::Color{0, 1, 0, 1}));
}

TEST_F(PackageTest, TheCacheIsWipedWhenTheThemePathIsNew) {
    writeMinimalPackage();
    fs::path stale = cacheFolder() / "older" / "older" / "master.otd";
    themetest::writeFile(stale, "{}");
    OvTheming::sharedInstance().setCurrentTheme(std::string("probe"));
    EXPECT_FALSE(fs::exists(stale));
    ASSERT_TRUE(OvTheming::sharedInstance().validateTheme());

    // Once the theme path exists, selecting the theme again keeps the cache.
    themetest::writeFile(stale, "{}");
    OvTheming::releaseSharedInstance();
    OvTheming::sharedInstance().setCurrentTheme(std::string("probe"));
    EXPECT_TRUE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(cacheFolder() / "probe" / "probe" / "master.otd"));
}

TEST_F(PackageTest, AMissingOrUnreadablePackageLeavesTheThemeAsItWas) {
    Log::Capture log;
    auto& theme = OvTheming::sharedInstance();
    EXPECT_EQ(theme.setCurrentTheme(std::string("absent")), std::nullopt);
    EXPECT_TRUE(log.contains("Ostrana Error:  Unable to open the zip for theme 'absent' - "
                             "Unable to find theme file"));
    OvError error;
    EXPECT_FALSE(theme.validateTheme(&error));
    EXPECT_EQ(error.domain, "OstranaTheme");
    EXPECT_EQ(error.code, 2);
    EXPECT_EQ(error.localizedDescription, "The theme is not setup");

    themetest::writeFile(bundle / "garbage.ostranatheme", "not a zip at all");
    EXPECT_EQ(theme.setCurrentTheme(std::string("garbage")), std::nullopt);
    EXPECT_TRUE(log.contains("Unable to open theme file"));

    writePackage("nomaster", {{"popup.otd", "{}"}}, "nomaster");
    EXPECT_EQ(theme.setCurrentTheme(std::string("nomaster")), "nomaster");
    EXPECT_FALSE(theme.validateTheme(&error));
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.localizedDescription, "The theme master dictionary data is missing");
}

TEST_F(PackageTest, ThemesFromWebAddressesAreRefused) {
    writeMinimalPackage();
    auto& theme = OvTheming::sharedInstance();
    theme.setCurrentTheme(std::string("probe"));
    Log::Capture log;
    EXPECT_EQ(theme.setCurrentTheme(std::string("https://themes.example/ttmr_02")), "probe");
    EXPECT_EQ(theme.setCurrentTheme(std::string("http://themes.example/ttmr_02")), "probe");
    EXPECT_EQ(log.count("themes are read from the application bundle only"), 2u);
    EXPECT_FALSE(fs::exists(cacheFolder() / "https:"));
}

TEST_F(PackageTest, HostileNamesReadAsMissingAndTouchNothingOutside) {
    writeMinimalPackage();
    themetest::writeFile(bundle / "secret.otd", R"({"items": []})");
    themetest::writeFile(cacheFolder() / "probe" / "secret.otd", R"({"items": []})");
    auto& theme = OvTheming::sharedInstance();
    theme.setCurrentTheme(std::string("probe"));
    ASSERT_TRUE(theme.validateTheme());
    const std::vector<std::string> hostile = {"../secret",
                                              "../../bundle/secret",
                                              "/etc/passwd",
                                              "a/../../secret",
                                              "..",
                                              "images\\..\\..\\secret",
                                              std::string("master\0x", 8),
                                              ""};
    for (const auto& name : hostile) {
        EXPECT_EQ(theme.getSkinDescription(name), nullptr) << OvThemeRelativePath::forLog(name);
        EXPECT_EQ(theme.getImageFromPath(name + ".png"), nullptr);
        EXPECT_EQ(theme.getImageFromPath("theme://" + name + ".png"), nullptr);
        EXPECT_FALSE(theme.getDataFromThemeForFilePath(name + ".otd", true));
    }
    EXPECT_FALSE(OvThemeRelativePath::isSingleName("."));
    EXPECT_TRUE(OvThemeRelativePath::isConfined("pulltab/bottom/..x/config.otd"));
    // Hostile theme names are refused before anything is made.
    for (const std::string name : {"../escape", "a/b", ".."})
        EXPECT_EQ(theme.setCurrentTheme(name), "probe");
    EXPECT_FALSE(fs::exists(cacheFolder().parent_path() / "escape"));
}

TEST_F(PackageTest, AnImagePathThatLeavesTheThemeIsRefusedEvenWhenItsTwinWouldNot) {
    // ".." has the twin ".@2x.", a plain name: halving it would write over the theme's
    // parent folder.
    writePackage("probe",
                 {{"master.otd", R"({"accent": "3366CC"})"},
                  {".@2x.", themetest::pngBytes(4, 4, 0xff0000ff)},
                  {"images/.@2x.", themetest::pngBytes(4, 4, 0xff0000ff)}},
                 "probe");
    platform::Screen::setMain({{320, 480}, 1, platform::UserInterfaceIdiom::Phone});
    auto& theme = OvTheming::sharedInstance();
    theme.setCurrentTheme(std::string("probe"));
    for (const char* path : {"..", "theme://..", "images/.."})
        EXPECT_EQ(theme.getImageFromPath(path), nullptr) << path;
    platform::RunLoop::main().runOnce();
    // Nothing was unpacked, halved or written anywhere in the cache.
    EXPECT_TRUE(filesBelow(cacheFolder()).empty());
    // The twins themselves are ordinary names inside the theme.
    EXPECT_TRUE(theme.getDataFromThemeForFilePath(".@2x.", true));
}

TEST_F(PackageTest, AnEntryThatWouldLeaveTheFolderIsRefusedAndLogged) {
    fs::path file = bundle / "traversal.zip";
    ASSERT_TRUE(themetest::writeZip(file, {{"probe/", ""},
                                           {"probe/../../escaped.otd", "{}"},
                                           {"probe\\..\\..\\escaped2.otd", "{}"},
                                           {"/tmp/absolute.otd", "{}"},
                                           {"probe/ok.otd", "{}"}}));
    OZipArchive zip;
    ASSERT_TRUE(zip.UnzipOpenFile(file));
    fs::path destination = host.home() / "unpack" / "theme";
    Log::Capture log;
    for (const char* entry :
         {"probe/../../escaped.otd", "probe\\..\\..\\escaped2.otd", "/tmp/absolute.otd"})
        EXPECT_FALSE(zip.UnzipSpecifiedFile(entry, destination)) << entry;
    EXPECT_EQ(log.count("[OZipArchive] Refused zip entry"), 3u);
    EXPECT_TRUE(zip.UnzipSpecifiedFile("probe/ok.otd", destination));
    EXPECT_EQ(filesBelow(host.home() / "unpack"), std::vector<std::string>{"theme/probe/ok.otd"});
    EXPECT_FALSE(fs::exists(host.home() / "escaped.otd"));
}

TEST_F(PackageTest, ADamagedEntryLeavesNoFileBehind) {
    std::string skin = R"({"items": [{"id": "title", "type": "onelinetext"}]})";
    // The CRC of the bytes as they are, and one that does not match them.
    uLong rightCrc =
        crc32(0L, reinterpret_cast<const Bytef*>(skin.data()), static_cast<uInt>(skin.size()));
    writePackage("probe",
                 {{"master.otd", R"({"accent": "3366CC"})"},
                  {"good.otd", skin, static_cast<std::uint32_t>(rightCrc)},
                  {"bad.otd", skin, static_cast<std::uint32_t>(rightCrc ^ 0x1)}},
                 "probe");
    auto& theme = OvTheming::sharedInstance();
    theme.setCurrentTheme(std::string("probe"));
    EXPECT_NE(theme.getSkinDescription("good"), nullptr);
    Log::Capture log;
    EXPECT_EQ(theme.getSkinDescription("bad"), nullptr);
    // The refusal says why, in the zip's own words.
    EXPECT_TRUE(log.contains("Unable to unzip theme file probe/bad.otd - ")) << "with a reason";
    EXPECT_TRUE(log.contains("CRC error in zip entry") ||
                log.contains("Zip entry does not match its record"));
    // A skin the package does not have is no error.
    log.clear();
    EXPECT_EQ(theme.getSkinDescription("absent"), nullptr);
    EXPECT_FALSE(log.contains("Unable to unzip"));
    OvError error;
    EXPECT_FALSE(theme.unzipThemeItemToLocalStore("probe/bad.otd", &error));
    EXPECT_EQ(error.localizedDescription, "Unable to unzip theme file");
    EXPECT_EQ(error.filePath, "probe/bad.otd");
    // Neither the file nor a part of it is left in the cache to be used later.
    EXPECT_EQ(filesBelow(cacheFolder()), (std::vector<std::string>{"probe/probe/good.otd"}));
}

TEST_F(PackageTest, ATruncatedPackageLeavesNoPartialFile) {
    std::mt19937 random(7);
    std::string big(20000, 'x');
    for (char& c : big)
        c = static_cast<char>('a' + random() % 26);
    writePackage("probe", {{"master.otd", R"({"accent": "3366CC"})"}, {"big.otd", big}}, "probe");
    fs::path package = bundle / "probe.ostranatheme";
    std::string bytes = themetest::readFile(package);
    // Cut into the middle of the big entry's data, keeping the central directory.
    std::size_t at = bytes.find("probe/big.otd") + 5000;
    std::string damaged = bytes.substr(0, at) + std::string(3000, '\0') + bytes.substr(at + 3000);
    themetest::writeFile(package, damaged);
    auto& theme = OvTheming::sharedInstance();
    theme.setCurrentTheme(std::string("probe"));
    EXPECT_FALSE(theme.getDataFromThemeForFilePath("big.otd", true));
    EXPECT_EQ(filesBelow(cacheFolder()), std::vector<std::string>{});
}

// An unpacking or a halving cut short by a kill leaves its temporary file in the cache; the
// next opening of the package removes those a minute old, and nothing else.
TEST_F(PackageTest, LeftoversOfInterruptedUnpackingsGoWhenThePackageIsOpened) {
    writeMinimalPackage();
    auto& theme = OvTheming::sharedInstance();
    ASSERT_EQ(theme.setCurrentTheme(std::string("probe")), "probe");
    fs::path folder = *theme.currentThemePath();
    OvTheming::releaseSharedInstance();
    auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Left {
        std::string name;
        bool old;
        bool removed;
    };
    const Left left[] = {
        {"skin.otd.part-4242-7", true, true},    {"button.png.resized-tmp", true, true},
        {"skin2.otd.part-4242-8", false, false}, // an unpacking in progress
        {"skin.otd.part-x-7", true, false},      {"kept.otd", true, false},
    };
    fs::create_directories(folder / "images");
    for (const auto& l : left) {
        fs::path file = folder / "images" / l.name;
        themetest::writeFile(file, "partial");
        if (l.old)
            fs::last_write_time(file, old);
    }
    Log::Capture log;
    ASSERT_EQ(OvTheming::sharedInstance().setCurrentTheme(std::string("probe")), "probe");
    for (const auto& l : left)
        EXPECT_EQ(fs::exists(folder / "images" / l.name), !l.removed) << l.name;
    EXPECT_TRUE(log.contains("Removed 2 temporary files of interrupted unpackings below"));
}

TEST_F(PackageTest, SkinsAreParsedOnceAndBadOnesLoggedEachTime) {
    writePackage("probe",
                 {{"master.otd", R"({"accent": "3366CC"})"},
                  {"list.otd", R"([1, 2])"},
                  {"broken.otd", R"({"items": [)"},
                  {"good.otd", R"({"items": [{"id": "a", "type": "image"}]})"}},
                 "probe");
    auto& theme = OvTheming::sharedInstance();
    theme.setCurrentTheme(std::string("probe"));
    Log::Capture log;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(theme.getSkinDescription("list"), nullptr);
        EXPECT_EQ(theme.getSkinDescription("broken"), nullptr);
        EXPECT_EQ(theme.getSkinDescription("missing"), nullptr);
    }
    EXPECT_EQ(log.count("[OvTheming] Unable to decode JSON data from list"), 2u);
    EXPECT_EQ(log.count("[OvTheming] Unable to decode JSON data from broken"), 2u);
    EXPECT_FALSE(log.contains("missing"));

    auto first = theme.getSkinDescription("good");
    ASSERT_NE(first, nullptr);
    themetest::writeFile(cacheFolder() / "probe" / "probe" / "good.otd", R"({"items": []})");
    EXPECT_EQ(theme.getSkinDescription("good"), first);
}

TEST_F(PackageTest, ItemsAreFoundByIdAndMeasuredWithWrongTypesAbsent) {
    platform::Value skin = *platform::Json::parse(R"({"items": [
        {"type": "image"},
        {"id": "a", "type": "image", "x": 10, "y": "20", "w": 30.5, "h": "40"},
        {"id": "a", "type": "image", "x": 99},
        {"id": "odd", "x": "left", "y": true, "w": [1], "h": "12px"},
        {"id": 5, "type": "stretchytext"}
    ]})");
    const platform::Value* a = OvTheming::itemForId("a", &skin);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(OvTheming::dimensionsFromItem(a), platform::Rect::make(10, 20, 30.5, 40));
    platform::Rect odd = OvTheming::dimensionsFromItem(OvTheming::itemForId("odd", &skin));
    EXPECT_TRUE(std::isinf(odd.origin.x) && std::isinf(odd.origin.y));
    EXPECT_EQ(odd.size, (platform::Size{0, 0}));
    platform::Rect none = OvTheming::dimensionsFromItem(nullptr);
    EXPECT_TRUE(std::isinf(none.origin.x));
    EXPECT_EQ(OvTheming::itemForId("b", &skin), nullptr);
    // "type" is read as a string: the item whose id is the number 5 is still stretchy.
    EXPECT_TRUE(OvTheming::itemIsStretchy(&skin));
    platform::Value plain = *platform::Json::parse(R"({"items": [{"type": 7}]})");
    EXPECT_FALSE(OvTheming::itemIsStretchy(&plain));
}

} // namespace
