/*
 * Checks how interface files written in JSON become a tree of views, and how faulty ones are
 * refused. An owner declares outlets and actions in an OutletTable; the loader builds the views,
 * fills the declared pointers and returns a result with a root, or with an error and no root. The
 * folder that files are read from is set through the static Paths::setBundle, so it must point at
 * the fixture bundle, or at one the test has written itself, before anything is loaded by name. A
 * table of cases drives most faults by changing what one owner declares.
 */
#include "platform/ui/InterfaceLoader.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace platform;

namespace {

// The owner of the fixture screen, with the outlets and actions the file names.
class ScreenOwner : public OutletOwner {
public:
    // The flags decide what is declared, so they must be set before the owner is passed to a load.
    // With all of them false the table fits Screen_ipad, as the first test needs.
    void declareOutlets(OutletTable& table) override {
        table.bind("levelLbl", levelLbl);
        // Stops before the other outlets and the actions, so that a small inline text with just a
        // level label is not faulted for lacking the rest.
        if (onlyLevel)
            return;
        table.bind("pauseBtn", pauseBtn);
        table.bind("skipBtn", skipBtn);
        table.bind("bgImage", bgImage);
        table.bind("packScroll", packScroll);
        // Screen_ipad has no storePBtn, so declaring it provokes the missing outlet error.
        if (extraOutlet)
            table.bind("storePBtn", storePBtn);
        // Names bgImage a second time, now with a Button pointer, while the file has an ImageView
        // under that name.
        if (wrongClass)
            table.bind("bgImage", wrongBgImage);
        // The handlers capture this, so the owner has to be alive for as long as taps can reach
        // the views.
        table.action("pauseBtnTapped", [this](Button&) { ++pauses; });
        if (!dropSkipAction)
            table.action("skipDown", [this](Button&) { ++skips; });
    }

    std::shared_ptr<Label> levelLbl;
    std::shared_ptr<Button> pauseBtn, skipBtn, storePBtn;
    std::shared_ptr<ImageView> bgImage;
    std::shared_ptr<Button> wrongBgImage;
    std::shared_ptr<ScrollView> packScroll;
    int pauses = 0;
    int skips = 0;
    bool extraOutlet = false;
    bool wrongClass = false;
    bool dropSkipAction = false;
    bool onlyLevel = false;
};

// Declares one outlet of the several in Screen_ipad, so loading its view is bound to fail. The
// loaded flag records that viewDidLoad was still called.
class ScreenController : public ViewController {
public:
    ScreenController() : ViewController("Screen_ipad") {}
    void declareOutlets(OutletTable& table) override { table.bind("levelLbl", levelLbl); }
    void viewDidLoad() override { loaded = true; }
    std::shared_ptr<Label> levelLbl;
    bool loaded = false;
};

} // namespace

class InterfaceLoaderTest : public ::testing::Test {
protected:
    // Runs before each test of this fixture, after host has been built. Tests that write their own
    // bundle call setBundle again and so replace this one.
    void SetUp() override { Paths::setBundle(testsupport::TestHost::fixture("bundle")); }
    testsupport::TestHost host;
};

TEST_F(InterfaceLoaderTest, AGoodFileBindsItsOutletsWithTheirPropertiesAndActions) {
    ScreenOwner owner;
    auto result = host.loadInterface("Screen_ipad", &owner);
    ASSERT_TRUE(result.ok()) << result.error;
    // The checks below dereference these pointers, so a missing outlet has to end the test here.
    ASSERT_TRUE(owner.levelLbl && owner.pauseBtn && owner.bgImage && owner.packScroll);
    EXPECT_EQ(owner.levelLbl->text, "12");
    EXPECT_EQ(owner.levelLbl->font, Font::named("The Great Escape", 30));
    EXPECT_EQ(owner.levelLbl->frame(), Rect::make(20, 20, 200, 40));
    EXPECT_EQ(owner.pauseBtn->tag, 7);
    EXPECT_EQ(owner.bgImage->image()->size(), (Size{4, 2})) << "8 × 4 pixels at @2x";
    EXPECT_TRUE(owner.packScroll->pagingEnabled);
    EXPECT_EQ(owner.packScroll->contentSize(), (Size{3300, 0}));
    // Addresses are compared: looking a view up by outlet name or by tag must give the very object
    // the owner was bound to, not an equal one.
    EXPECT_EQ(host.outlet<Button>("pauseBtn"), owner.pauseBtn.get());
    EXPECT_EQ(host.viewWithTag(3), owner.bgImage.get());

    // The image view on top takes no touches, so the buttons under it get the taps.
    ASSERT_TRUE(host.tapOutlet("pauseBtn"));
    EXPECT_EQ(owner.pauses, 1);
    // Only the touch down is sent and the finger is never lifted, so a count of 1 cannot come from
    // an action that waits for the release.
    host.window().touchDown(host.newFinger(),
                            testsupport::TestHost::centerInWindow(*owner.skipBtn));
    EXPECT_EQ(owner.skips, 1) << "a touch-down action runs as the finger lands";
}

TEST_F(InterfaceLoaderTest, AViewControllerOwnsTheFileAlongsideNothingElse) {
    // The controller is given only the file's name here; the call to view() is what brings on the
    // load. By the time it returns, the failure is kept in loadError() and not thrown, and the
    // controller still has a view.
    auto controller = std::make_shared<ScreenController>();
    // The controller declares only one outlet, so the file's others have no owner.
    controller->view();
    EXPECT_TRUE(controller->loaded) << "viewDidLoad runs even so";
    EXPECT_NE(controller->loadError().find("Screen_ipad.json"), std::string::npos);
    EXPECT_NE(controller->loadError().find("bgImage"), std::string::npos);
    EXPECT_FALSE(controller->levelLbl) << "a failed load fills no outlet";
    EXPECT_TRUE(controller->isViewLoaded()) << "an empty view stands in";
}

// Rows fill this struct by position, so the order of the fields matters. A new field belongs at
// the end with a default, as onlyLevel has, or every row must change.
struct BadFile {
    const char* label;
    const char* file;
    const char* json; // used instead of the file when set
    bool extraOutlet;
    bool wrongClass;
    bool dropSkipAction;
    std::vector<std::string> mentions;
    bool onlyLevel = false;
};

class BadInterfaceTest : public ::testing::TestWithParam<BadFile> {};

// This suite does not derive from InterfaceLoaderTest, so it builds its own host and sets the
// bundle itself.
TEST_P(BadInterfaceTest, FailsWithAMessageThatNamesTheFileAndTheCulprit) {
    testsupport::TestHost host;
    Paths::setBundle(testsupport::TestHost::fixture("bundle"));
    const BadFile& bad = GetParam();
    ScreenOwner owner;
    owner.extraOutlet = bad.extraOutlet;
    owner.wrongClass = bad.wrongClass;
    owner.dropSkipAction = bad.dropSkipAction;
    owner.onlyLevel = bad.onlyLevel;
    // With json set nothing is looked up by name in the bundle; bad.file then supplies the name
    // quoted in the message, so Inline is reported as Inline.json.
    auto result = bad.json ? InterfaceLoader::loadFromText(bad.file, bad.json, &owner)
                           : InterfaceLoader::load(bad.file, &owner);
    EXPECT_FALSE(result.ok()) << bad.label;
    // A refused file must not hand back a partly built tree, even when the fault is found in a
    // subview.
    EXPECT_FALSE(result.root) << bad.label;
    // Each text is searched for separately, so the wording and order of a message may change as
    // long as it still names these parts.
    for (const auto& text : bad.mentions)
        EXPECT_NE(result.error.find(text), std::string::npos)
            << bad.label << ": \"" << result.error << "\" should mention " << text;
}

// The stray outlet row sets onlyLevel, because otherwise the owner's other outlets would be
// missing from the text too and could be reported instead. The rows after it leave the flag false,
// so their property fault must be named although the owner's outlets are absent as well. The two
// large numbers fail at different stages: 1e300 fits a double but not an integer, so the tag check
// refuses it, while 1e400 fits no double and the text is refused as malformed JSON.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadInterfaceTest,
    ::testing::Values(BadFile{"unknown class",
                              "UnknownClass_ipad",
                              nullptr,
                              false,
                              false,
                              false,
                              {"UnknownClass_ipad.json", "PictureView", "bgImage"}},
                      BadFile{"missing outlet",
                              "Screen_ipad",
                              nullptr,
                              true,
                              false,
                              false,
                              {"Screen_ipad.json", "storePBtn", "missing"}},
                      BadFile{"outlet of the wrong class",
                              "Screen_ipad",
                              nullptr,
                              false,
                              true,
                              false,
                              {"Screen_ipad.json", "bgImage", "ImageView", "not a Button"}},
                      BadFile{"unknown action",
                              "Screen_ipad",
                              nullptr,
                              false,
                              false,
                              true,
                              {"Screen_ipad.json", "skipDown"}},
                      BadFile{"malformed file",
                              "Malformed_ipad",
                              nullptr,
                              false,
                              false,
                              false,
                              {"Malformed_ipad.json", "malformed"}},
                      BadFile{"missing file",
                              "NoSuchScreen_ipad",
                              nullptr,
                              false,
                              false,
                              false,
                              {"NoSuchScreen_ipad.json", "not found"}},
                      BadFile{"path outside the bundle",
                              "../secrets",
                              nullptr,
                              false,
                              false,
                              false,
                              {"../secrets", "not a plain name"}},
                      BadFile{"outlet nobody declares",
                              "Inline",
                              R"({"class": "View", "subviews": [
                {"class": "Label", "outlet": "levelLbl"}, {"class": "View", "outlet": "stray"}]})",
                              false,
                              false,
                              false,
                              {"Inline.json", "stray"},
                              true},
                      BadFile{"unknown property",
                              "Inline",
                              R"({"class": "Label", "colour": [1, 0, 0]})",
                              false,
                              false,
                              false,
                              {"Inline.json", "colour"}},
                      BadFile{"bad colour",
                              "Inline",
                              R"({"class": "Label", "textColor": [0, 0, 255]})",
                              false,
                              false,
                              false,
                              {"Inline.json", "textColor"}},
                      BadFile{"bad frame",
                              "Inline",
                              R"({"class": "View", "frame": [0, 0, 10]})",
                              false,
                              false,
                              false,
                              {"Inline.json", "frame"}},
                      BadFile{"tag beyond the integers",
                              "Inline",
                              R"({"class": "View", "tag": 1e300})",
                              false,
                              false,
                              false,
                              {"Inline.json", "\"tag\" must be a whole number"}},
                      BadFile{"lines not whole",
                              "Inline",
                              R"({"class": "Label", "lines": 2.5})",
                              false,
                              false,
                              false,
                              {"Inline.json", "\"lines\" must be a whole number"}},
                      BadFile{"number too large for a double",
                              "Inline",
                              R"({"class": "View", "frame": [0, 0, 1e400, 10]})",
                              false,
                              false,
                              false,
                              {"Inline.json", "malformed JSON"}}));

// No owner is passed to the load, so levelLbl can be filled only through the root view, which is
// an OutletOwner itself. The class must be registered before the text that names it is loaded.
TEST_F(InterfaceLoaderTest, RegisteredClassesBuildTheGameScreens) {
    class GameScreen : public View, public OutletOwner {
    public:
        void declareOutlets(OutletTable& table) override { table.bind("levelLbl", levelLbl); }
        std::shared_ptr<Label> levelLbl;
    };
    InterfaceLoader::registerClass("GameScreen", [] { return std::make_shared<GameScreen>(); });
    auto result = InterfaceLoader::loadFromText(
        "GameScreen_ipad",
        R"({"class": "GameScreen", "backgroundColor": "#336699", "subviews": [
            {"class": "Label", "outlet": "levelLbl", "text": "3", "alignment": "center"}]})");
    ASSERT_TRUE(result.ok()) << result.error;
    // This pointer is borrowed from result.root and is valid only while result lives.
    auto* screen = dynamic_cast<GameScreen*>(result.root.get());
    ASSERT_TRUE(screen && screen->levelLbl);
    EXPECT_EQ(screen->levelLbl->textAlignment, TextAlignment::Center);
    // The last two hex digits give blue: 0x99 is 153, and 153 / 255 is 0.6.
    EXPECT_NEAR(screen->backgroundColor().blue, 0x99 / 255.0, 1e-9);
}

TEST_F(InterfaceLoaderTest, ViewsNestedTooDeepAreRefusedWithTheFilesName) {
    // Builds depth levels in all: depth - 1 nested Views with a Label innermost, so nested(3) is a
    // View in a View around a Label. A View takes two levels of JSON, an object and its subviews
    // array, so 64 levels of views nest 127 deep in the text. At 33 bytes for each View, 20,000
    // levels come to about 660 KB, below the 1024 KB cap, which leaves depth as the reason for
    // refusal.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 1; i < depth; ++i)
            text += R"({"class": "View", "subviews": [)";
        text += R"({"class": "Label", "text": "innermost"})";
        for (int i = 1; i < depth; ++i)
            text += "]}";
        return text;
    };
    // 20,000 levels: far past the limit, still within the size an interface file may have.
    auto deepest = InterfaceLoader::loadFromText("Deep_ipad", nested(20000));
    EXPECT_FALSE(deepest.ok());
    EXPECT_EQ(deepest.error, "Deep_ipad.json: views nested deeper than 64 levels");

    // 65 and 64 pin the limit from both sides: one level too many fails and the limit itself
    // loads.
    EXPECT_FALSE(InterfaceLoader::loadFromText("Deep_ipad", nested(65)).ok());
    auto atLimit = InterfaceLoader::loadFromText("Deep_ipad", nested(64));
    ASSERT_TRUE(atLimit.ok()) << atLimit.error;
    const View* view = atLimit.root.get();
    // The root counts as level 1 and each step follows the only child, so the walk ends on the
    // Label, which has no subviews.
    int depth = 1;
    while (!view->subviews().empty()) {
        view = view->subviews().front().get();
        ++depth;
    }
    EXPECT_EQ(depth, 64);
    ASSERT_NE(dynamic_cast<const Label*>(view), nullptr);
    EXPECT_EQ(dynamic_cast<const Label*>(view)->text, "innermost");
}

// A file far larger than ours is refused before it is parsed (a huge one would take gigabytes
// as a JSON tree), and a FIFO in a file's place is not opened.
TEST_F(InterfaceLoaderTest, AFileOverTheCapOrNotAFileIsRefusedUnread) {
    // The object is valid and spaces after it are allowed in JSON, so the size is the only thing
    // wrong: 17 bytes more than the cap.
    std::string huge = R"({"class": "View"})" + std::string(InterfaceLoader::kMaxFileBytes, ' ');
    const std::string tooLarge = "Huge_ipad.json: larger than an interface file may be (1024 KB)";
    EXPECT_EQ(InterfaceLoader::loadFromText("Huge_ipad", huge).error, tooLarge);

    auto folder = host.home() / "bundle" / "interface";
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before the loader looks at it.
    std::ofstream(folder / "Huge_ipad.json") << huge;
    // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing
    // does so here, so a loader that tried would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder / "Pipe_ipad.json").c_str(), 0600), 0);
    Paths::setBundle(host.home() / "bundle");
    EXPECT_EQ(InterfaceLoader::load("Huge_ipad").error, tooLarge);
    EXPECT_EQ(InterfaceLoader::load("Pipe_ipad").error,
              "Pipe_ipad.json: cannot be read: a FIFO, not a regular file");
    EXPECT_NE(InterfaceLoader::load("None_ipad").error.find("interface file not found"),
              std::string::npos);
}

// The pictures a file shows as loaded, read without building it: those of hidden views and
// of views under them are left out; a file that cannot be read or parsed shows none.
TEST_F(InterfaceLoaderTest, ShownImagesAreThoseOfViewsNotHiddenNorUnderAHiddenOne) {
    // Off.png is hidden by its own view, and Inside.png by its parent although its own view says
    // nothing. An explicit "hidden": false counts as shown.
    auto folder = host.home() / "bundle" / "interface";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Shown_ipad.json") << R"({"class": "View", "subviews": [
        {"class": "ImageView", "outlet": "bg", "image": "Back.png"},
        {"class": "View", "subviews": [
            {"class": "Button", "outlet": "go", "image": "Go.png", "backgroundImage": "Pad.png"},
            {"class": "ImageView", "image": "Off.png", "hidden": true}]},
        {"class": "View", "hidden": true, "subviews": [
            {"class": "ImageView", "outlet": "inside", "image": "Inside.png"}]},
        {"class": "ImageView", "image": "Shown.png", "hidden": false}]})";
    std::ofstream(folder / "Broken_ipad.json") << R"({"class": "View", "subviews": [)";
    Paths::setBundle(host.home() / "bundle");

    auto shown = InterfaceLoader::shownImages("Shown_ipad");
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& image : shown)
        found.emplace_back(image.outlet, image.file);
    // The order is that of the file. One button gives two entries under the same outlet, its image
    // before its background image, and a view without an outlet gives an empty name.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"bg", "Back.png"}, {"go", "Go.png"}, {"go", "Pad.png"}, {"", "Shown.png"}};
    EXPECT_EQ(found, expected);
    // The third name leads back to the file just written, so an empty answer shows that the name
    // itself is refused and not that nothing was found there.
    for (const char* name : {"Broken_ipad", "None_ipad", "../interface/Shown_ipad", ""})
        EXPECT_TRUE(InterfaceLoader::shownImages(name).empty()) << name;
}
