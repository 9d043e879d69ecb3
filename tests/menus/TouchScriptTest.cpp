// Touch scripts: what the reader refuses (naming the step), and a script played into the
// real home screen through the window, by outlet name, by point and by drag.
#include "HomeStage.h"

#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using platform::TouchScript;

// The whole message is compared, so a row pins three things: the file name passed to parse, the
// number of the step counted from 1, and which rule is reported. A refused script comes back as a
// false result, with the reason in the error argument.
TEST(TouchScript, RefusesMalformedStepsNamingTheStep) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The rows go from the whole text inwards: not JSON, not an array, not an object, then the
    // keys of a step. In the row with two steps the first is good and the second gives no action,
    // so its message has to say step 2; that shows the number is the position in the array and not
    // a fixed 1. A step with both a tap and a tapAt gets the same message as one with neither.
    const Case cases[] = {
        {"{", "s.json: not JSON"},
        {"{\"at\": 1}", "s.json: a script is an array of steps"},
        {"[3]", "s.json: step 1: a step is an object"},
        {"[{\"tap\": \"playBtn\"}]", "s.json: step 1: \"at\" must be a number of seconds from 0"},
        {"[{\"at\": -1, \"tap\": \"playBtn\"}]",
         "s.json: step 1: \"at\" must be a number of seconds from 0"},
        {"[{\"at\": 1, \"tap\": \"playBtn\"}, {\"at\": 2}]",
         "s.json: step 2: give exactly one of \"tap\", \"tapAt\" and \"drag\""},
        {"[{\"at\": 1, \"tap\": \"a\", \"tapAt\": [1, 2]}]",
         "s.json: step 1: give exactly one of \"tap\", \"tapAt\" and \"drag\""},
        {"[{\"at\": 1, \"tap\": \"\"}]", "s.json: step 1: \"tap\" names an outlet"},
        {"[{\"at\": 1, \"tapAt\": [1]}]", "s.json: step 1: \"tapAt\" is a point [x, y]"},
        {"[{\"at\": 1, \"tapAt\": [1, \"2\"]}]", "s.json: step 1: \"tapAt\" is a point [x, y]"},
        {"[{\"at\": 1, \"drag\": [[1, 2]]}]",
         "s.json: step 1: \"drag\" is two points [[x, y], [x, y]]"},
        {"[{\"at\": 1, \"drag\": [[1, 2], [3, 4]], \"seconds\": 0}]",
         "s.json: step 1: \"seconds\" is a drag's length, above 0 and at most 60"},
        {"[{\"at\": 1, \"tapAt\": [1, 2], \"seconds\": 1}]",
         "s.json: step 1: \"seconds\" belongs to a drag"},
        {"[{\"at\": 1, \"tapAt\": [1, 2], \"hold\": 1}]", "s.json: step 1: unknown key \"hold\""},
    };
    // Each case has its own error string, so a message left by an earlier row can't satisfy a
    // later one.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(TouchScript::parse(c.text, "s.json", error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::string error;
    // One good step of each kind. A tap fills the outlet, a tapAt its point in from, and a drag
    // its end in to. The drag's 0.5 seconds is compared exactly, which holds because 0.5 has an
    // exact binary form.
    auto script = TouchScript::parse(
        R"([{"at": 4.0, "tap": "playBtn"}, {"at": 5.2, "tapAt": [512, 400]},
            {"at": 9.0, "drag": [[400, 600], [700, 600]], "seconds": 0.5}])",
        "s.json", error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->steps.size(), 3u);
    EXPECT_EQ(script->steps[0].outlet, "playBtn");
    EXPECT_EQ(script->steps[1].from, (platform::Point{512, 400}));
    EXPECT_EQ(script->steps[2].to, (platform::Point{700, 600}));
    EXPECT_EQ(script->steps[2].seconds, 0.5);
}

// The game's --input: only a regular file of at most 256 KB is read. A FIFO would hold the
// launch until something wrote to it, and /dev/zero would be read without end.
TEST(TouchScript, ReadsOnlyARegularFileWithinItsCap) {
    // The host comes first because the files below are written into its home folder.
    testsupport::TestHost host;
    namespace fs = std::filesystem;
    struct Case {
        fs::path file;
        std::string error;
    };
    fs::path fifo = host.home() / "script.fifo";
    // Nothing ever opens the other end of this FIFO, so a reader that opened it in the ordinary
    // blocking way would hang the test. The assertion stops early if it can't be made, as its row
    // would then test a missing file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::path large = host.home() / "large.json";
    // The spaces alone fill the cap and the two brackets put the file 2 bytes over it. The content
    // is still valid JSON, an empty array, so size is the only ground for refusing it. The unnamed
    // stream closes at the end of the statement, so the bytes are on disk before the read.
    std::ofstream(large) << "[" << std::string(TouchScript::kMaxFileBytes, ' ') << "]";
    const Case cases[] = {
        {fifo, fifo.string() + ": cannot be read: a FIFO, not a regular file"},
        {"/dev/zero", "/dev/zero: cannot be read: a device, not a regular file"},
        {host.home(), host.home().string() + ": cannot be read: a folder, not a regular file"},
        {host.home() / "none.json",
         (host.home() / "none.json").string() + ": cannot be read: No such file or directory"},
        {large, large.string() + ": larger than a script may be (256 KB)"},
    };
    // The message begins with the path as it was given and names no step, since these files are
    // turned down before any step is looked at.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(TouchScript::read(c.file, error)) << c.file;
        EXPECT_EQ(error, c.error);
    }
    // The counterpart to the refusals: a small regular file in the same folder is read and parsed.
    fs::path good = host.home() / "good.json";
    std::ofstream(good) << R"([{"at": 1, "tap": "playBtn"}])";
    std::string error;
    auto script = TouchScript::read(good, error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->steps.size(), 1u);
}

// The advances are placed around the script's times. The first ends at 1.0 s, after the tap at
// 0.5; the second at 3.0 s, leaving the drag begun at 2.0 a second to finish and settle; the third
// at 5.0 s, after the tap at 4.0. A longer drag or an earlier check could catch the strip between
// pages.
TEST(TouchScript, PlaysTapsOnOutletsPointsAndDragsIntoTheScreenOnTop) {
    HomeStage stage;
    std::string error;
    // The play button by name; then a drag of the pack strip; then the back button by name.
    auto script = TouchScript::parse(R"([{"at": 0.5, "tap": "playBtn"},
                                         {"at": 2.0, "drag": [[700, 300], [300, 300]]},
                                         {"at": 4.0, "tap": "packHomeBtn"}])",
                                     "journey.json", error);
    ASSERT_TRUE(script) << error;
    std::vector<std::string> errors;
    // Starting only sets the script going; its steps are played as the host's clock advances. The
    // callback keeps a reference to the local list, so the list has to live through all the
    // advances below.
    script->start(stage.host.window(), [&](const std::string& e) { errors.push_back(e); });
    stage.host.advance(1.0);
    EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
    stage.host.advance(2.0);
    auto& home = stage.home();
    EXPECT_NEAR(home.packScroll->contentOffset().x, home.packRoom().pageWidth(), 1e-6)
        << "the drag beside the narrow strip moved it one page";
    stage.host.advance(2.0);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    EXPECT_TRUE(errors.empty());
}

// Outlet names are looked up when a step is played and not when the script is parsed: parsing
// succeeds here although the title has no such button. The first step taps a bare point, which
// needs no outlet and reports nothing, so the only error carries the number 2.
TEST(TouchScript, AnOutletNotOnTheScreenIsAnErrorNamingTheStep) {
    HomeStage stage;
    std::string error;
    auto script = TouchScript::parse(R"([{"at": 0.5, "tapAt": [1, 1]},
                                         {"at": 1.0, "tap": "pauseBtn"}])",
                                     "home.json", error);
    ASSERT_TRUE(script) << error;
    std::vector<std::string> errors;
    script->start(stage.host.window(), [&](const std::string& e) { errors.push_back(e); });
    stage.host.advance(2.0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "home.json: step 2: no outlet \"pauseBtn\" on the screen");
    EXPECT_EQ(navigationState().gameState, GameState::Title);
}
