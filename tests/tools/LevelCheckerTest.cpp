#include "LevelChecker.h"
#include "GameplayButtons.h"
#include "PieceOutline.h"
#include "SummaryFile.h"

#include "platform/foundation/Paths.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

// Checks a level of the fixture folder levels/checks against the folder's own summaries.
void checkFixture(DeviceLayout layout, int level, LevelReport& report) {
    auto folder = testsupport::TestHost::fixture("levels/checks");
    LevelLayout::setFolder(folder);
    std::string error;
    auto summaries = LevelChecker::loadSummaries((folder / "summaries.json").string(), error);
    ASSERT_FALSE(summaries.is_null()) << error;
    report = LevelChecker(summaries).check(layout, level);
}

struct FinalCase {
    int level;
    bool draft;
    bool finalityPasses;
    bool physicalRequiredWhenFinalOnly;
};

class PackOneFinal : public ::testing::TestWithParam<FinalCase> {};

// Fixture levels 2 and 96 (drafts) and 3 (final, with a recorded solution): a block with the
// jar on it. Every level is designed, so a draft fails wherever it is in the game.
TEST_P(PackOneFinal, DraftsOfTheFirstPackFailAndTheirPhysicsCounts) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    LevelReport report;
    ASSERT_NO_FATAL_FAILURE(checkFixture(DeviceLayout::Tablet, c.level, report));
    EXPECT_EQ(report.draft, c.draft);
    EXPECT_TRUE(report.structure.pass) << report.structure.detail;
    EXPECT_TRUE(report.profile.pass) << report.profile.detail;
    EXPECT_TRUE(report.physicalPasses());
    EXPECT_EQ(report.finality.pass, c.finalityPasses);
    if (!c.finalityPasses) {
        EXPECT_NE(report.finality.detail.find("must be final"), std::string::npos)
            << report.finality.detail;
    }
    EXPECT_EQ(LevelChecker::passes(report, "final"), c.finalityPasses);
    EXPECT_EQ(LevelChecker::physicalRequired(report, "final"), c.physicalRequiredWhenFinalOnly);
    EXPECT_TRUE(LevelChecker::physicalRequired(report, "all"));
    EXPECT_FALSE(LevelChecker::physicalRequired(report, "none"));
}

INSTANTIATE_TEST_SUITE_P(Table, PackOneFinal,
                         ::testing::Values(FinalCase{2, true, false, true},
                                           FinalCase{3, false, true, true},
                                           FinalCase{96, true, false, true}));

TEST(LevelChecker, AFailedPhysicalCheckOfAFirstPackDraftFailsTheVerdict) {
    LevelReport report;
    report.level = 12;
    report.draft = true;
    report.rest.fail("element 3 moved 40 points");
    EXPECT_FALSE(LevelChecker::passes(report, "final"));
    report.level = LevelChecker::kLastFinalLevel + 1;
    EXPECT_TRUE(LevelChecker::passes(report, "final"));
    EXPECT_FALSE(LevelChecker::passes(report, "all"));
}

// Summaries of the wrong shape are refused before any check reads them, naming the entry and
// the field; read as they stand they would stop the checker (a type error, or a read past
// the end of a list).
struct ShapeCase {
    const char* name;
    const char* document;
    const char* says;
};

class SummaryShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SummaryShapes, AreRefusedNamingTheEntryAndTheField) {
    std::string error;
    auto summaries =
        SummaryFile::check(nlohmann::json::parse(GetParam().document), "s.json", error);
    EXPECT_TRUE(summaries.is_null());
    EXPECT_EQ(error, GetParam().says);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SummaryShapes,
    ::testing::Values(
        ShapeCase{"noLevels", R"({"about": "x"})",
                  R"(s.json is not a summary file: it has no list of "levels")"},
        ShapeCase{"levelsNotAList", R"({"levels": {"level": 1}})",
                  R"(s.json is not a summary file: it has no list of "levels")"},
        ShapeCase{"entryNotAnObject", R"({"levels": [3]})",
                  "s.json: levels entry 1: must be an object"},
        ShapeCase{"levelAsText", R"({"levels": [{"level": "1", "layout": "tablet"}]})",
                  R"(s.json: levels entry 1: "level" must be a whole number)"},
        ShapeCase{"noLayout", R"({"levels": [{"level": 1}]})",
                  R"(s.json: levels entry 1: has no "layout")"},
        ShapeCase{"noProfile", R"({"levels": [{"level": 1, "layout": "tablet"}]})",
                  R"(s.json: levels entry 1 (level 1 tablet): has no "profile")"},
        ShapeCase{
            "profileNotPairs",
            R"({"levels": [{"level": 1, "layout": "tablet", "profile": [["jar"]]}]})",
            R"(s.json: levels entry 1 (level 1 tablet): "profile" item 1 must be a [maker, count] pair)"},
        ShapeCase{"jarOfOneNumber",
                  R"({"levels": [{"level": 1, "layout": "tablet", "profile": [], "jar": [4]}]})",
                  R"(s.json: levels entry 1 (level 1 tablet): "jar" must be [x, y] or null)"},
        ShapeCase{
            "imagesAsText",
            R"({"levels": [{"level": 1, "layout": "tablet", "profile": [], "teleportImages": ["1"]}]})",
            R"(s.json: levels entry 1 (level 1 tablet): "teleportImages" item 1 must be a whole number)"},
        ShapeCase{
            "sideBeyondAnInt",
            R"({"levels": [{"level": 1, "layout": "tablet", "profile": [], "clampSides": [1e300]}]})",
            R"(s.json: levels entry 1 (level 1 tablet): "clampSides" item 1 must be a whole number)"},
        ShapeCase{
            "rocketsNotAList",
            R"({"levels": [{"level": 1, "layout": "tablet", "profile": [], "rockets": 2}]})",
            R"(s.json: levels entry 1 (level 1 tablet): "rockets" must be a list of objects)"},
        ShapeCase{
            "shellMotionMode",
            R"({"levels": [{"level": 1, "layout": "tablet", "profile": [], "shells": [{"x": 1, "motion": {"mode": 2}}]}]})",
            R"(s.json: levels entry 1 (level 1 tablet): "shells" item 1: "motion": "mode" must be text)"},
        ShapeCase{
            "ropesBeforeJarAsNumber",
            R"({"levels": [{"level": 1, "layout": "tablet", "profile": [], "ropesBeforeJar": 1}]})",
            R"(s.json: levels entry 1 (level 1 tablet): "ropesBeforeJar" must be true or false)"},
        ShapeCase{
            "completeWithoutPlacements",
            R"({"levels": [{"level": 1, "layout": "tablet", "profile": [], "complete": true}]})",
            R"(s.json: levels entry 1 (level 1 tablet): is complete but has no "placements")"},
        ShapeCase{
            "placementWithoutItsY",
            R"({"levels": [{"level": 1, "layout": "tablet", "profile": [], "placements": [{"maker": "jar", "x": 4}]}]})",
            R"(s.json: levels entry 1 (level 1 tablet): "placements" item 1: has no "y")"},
        ShapeCase{
            "placementOfOneHalfSize",
            R"({"levels": [{"level": 1, "layout": "tablet", "profile": [], "placements": [{"maker": "ice", "x": 4, "y": 5, "halfWidth": 20}]}]})",
            R"(s.json: levels entry 1 (level 1 tablet): "placements" item 1: gives one half size without the other)"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// The fixture's summaries have their shape (the levels' own are read by every levelcheck run
// of the tests, which would stop with status 2 otherwise); the wrong-shape fixture does not.
TEST(SummaryShapes, AFileIsReadWholeAndCheckedBeforeUse) {
    std::string error;
    auto fixture = testsupport::TestHost::fixture("levels/checks/summaries.json");
    EXPECT_FALSE(SummaryFile::load(fixture.string(), error).is_null()) << error;
    auto wrong = testsupport::TestHost::fixture("levels/checks/wrong-shape.json").string();
    EXPECT_TRUE(SummaryFile::load(wrong, error).is_null());
    EXPECT_EQ(
        error,
        wrong +
            R"(: levels entry 2 (level 3 tablet): "rockets" item 1: "goesRight" must be true or false)");
}

// A layout fixed element by element: fixture level 3 on the tablet is a block (450, 663, half
// size 80 x 20) with the jar on it at (480, 563). Its summary, marked complete, lists the
// placements the file must hold to.
struct PlacementCase {
    const char* name;
    const char* placements;
    /// What the check says, or null where it passes.
    const char* fault;
};

class FixedLayout : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(FixedLayout, EveryElementStandsWhereItsSummaryPlacesIt) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    auto document = nlohmann::json::parse(
        std::string(R"({"levels": [{"level": 3, "layout": "tablet", "complete": true, )") +
        R"("profile": [["groundBox", 1], ["block", 1], ["jar", 1]], "jar": null, "placements": )" +
        c.placements + "}]}");
    std::string error;
    auto summaries = SummaryFile::check(document, "s.json", error);
    ASSERT_FALSE(summaries.is_null()) << error;
    LevelLayout::setFolder(testsupport::TestHost::fixture("levels/checks"));
    LevelReport report = LevelChecker(summaries).check(DeviceLayout::Tablet, 3);
    EXPECT_TRUE(report.fixedLayout);
    EXPECT_TRUE(report.profile.pass) << report.profile.detail;
    if (c.fault) {
        EXPECT_FALSE(report.placements.pass);
        EXPECT_EQ(report.placements.detail, c.fault);
    } else {
        EXPECT_TRUE(report.placements.pass) << report.placements.detail;
    }
    EXPECT_EQ(LevelChecker::passes(report, "final"), c.fault == nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FixedLayout,
    ::testing::Values(
        PlacementCase{"asPlaced",
                      R"([{"maker": "block", "x": 450, "y": 663, "halfWidth": 80, "halfHeight": 20},
                          {"maker": "jar", "x": 480, "y": 563}])",
                      nullptr},
        PlacementCase{"blockMoved",
                      R"([{"maker": "block", "x": 460, "y": 663, "halfWidth": 80, "halfHeight": 20},
                          {"maker": "jar", "x": 480, "y": 563}])",
                      "element 2 (block) stands at (450, 663) where its fixed layout places it "
                      "at (460, 663)"},
        PlacementCase{"jarMoved",
                      R"([{"maker": "block", "x": 450, "y": 663, "halfWidth": 80, "halfHeight": 20},
                          {"maker": "jar", "x": 480, "y": 443}])",
                      "element 3 (jar) stands at (480, 563) where its fixed layout places it at "
                      "(480, 443)"},
        PlacementCase{"thicker",
                      R"([{"maker": "block", "x": 450, "y": 663, "halfWidth": 80, "halfHeight": 35},
                          {"maker": "jar", "x": 480, "y": 563}])",
                      "element 2 (block) is 80 x 20 (half sizes) where its fixed layout makes it "
                      "80 x 35"},
        PlacementCase{"otherMaker",
                      R"([{"maker": "ice", "x": 450, "y": 663, "halfWidth": 80, "halfHeight": 20},
                          {"maker": "jar", "x": 480, "y": 563}])",
                      "element 2 (block): its fixed layout has ice there"},
        PlacementCase{"turned",
                      R"([{"maker": "block", "x": 450, "y": 663, "halfWidth": 80, "halfHeight": 20,
                           "angle": 1.57}, {"maker": "jar", "x": 480, "y": 563}])",
                      "element 2 (block) is turned otherwise than its fixed layout turns it"},
        PlacementCase{"oneMore",
                      R"([{"maker": "block", "x": 450, "y": 663, "halfWidth": 80, "halfHeight": 20},
                          {"maker": "block", "x": 450, "y": 623, "halfWidth": 80, "halfHeight": 20},
                          {"maker": "jar", "x": 480, "y": 563}])",
                      "the file places 2 elements, its fixed layout 3"}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) {
        return std::string(info.param.name);
    });

// The levels' own summaries list every fixed layout's placements as its table in the tests'
// fixtures gives them, and each file holds to them.
TEST(FixedLayout, TheLevelsOwnSummariesHoldEveryFixedLayoutToItsPlacements) {
    testsupport::TestHost host;
    std::string error;
    auto summaries = LevelChecker::loadSummaries(
        TOTTERMERE_SOURCE_DIR "/tools/levelcheck/summaries.json", error);
    ASSERT_FALSE(summaries.is_null()) << error;
    LevelChecker checker(summaries);
    std::vector<std::string> fixed;
    for (const auto& entry : summaries["levels"]) {
        if (!entry.value("complete", false))
            continue;
        std::string layout = entry["layout"];
        int level = entry["level"];
        fixed.push_back(layout + " " + std::to_string(level));
        for (DeviceLayout device :
             layout == "tablet" ? std::vector{DeviceLayout::Tablet}
                                : std::vector{DeviceLayout::Phone, DeviceLayout::TallPhone}) {
            LevelReport report = checker.check(device, level);
            EXPECT_TRUE(report.fixedLayout) << fixed.back();
            EXPECT_TRUE(report.placements.pass) << fixed.back() << ": " << report.placements.detail;
        }
    }
    std::vector<std::string> tables;
    const std::regex table("(tablet|phone)-(\\d{3})\\.table");
    for (const auto& file :
         std::filesystem::directory_iterator(testsupport::TestHost::fixture("levels"))) {
        std::smatch m;
        std::string name = file.path().filename().string();
        if (std::regex_match(name, m, table))
            tables.push_back(m[1].str() + " " + std::to_string(std::stoi(m[2])));
    }
    std::sort(fixed.begin(), fixed.end());
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(fixed, tables);
}

} // namespace

namespace {

struct ButtonCase {
    const char* name;
    DeviceLayout layout;
    int level;
    /// What the check says, or null where it passes.
    const char* fault;
};

class UnderAButton : public ::testing::TestWithParam<ButtonCase> {};

// Fixture levels 4 and 5 stand a block on a stone shelf under the pause button (every
// layout; on the tall phone, 44 points to the right, it straddles the retry and pause buttons) and
// under the holy water button (tablet); level 6 its left end under the shield button, its centre
// clear of it, where a finger on that end would spend a shield; level 100, a reward level, has the
// second shelf too, where the power-up buttons never show. The button frames come from the gameplay
// screen's interface files of the bundle.
TEST_P(UnderAButton, ATouchablePieceMayNotLieUnderAGameplayButton) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    LevelReport report;
    ASSERT_NO_FATAL_FAILURE(checkFixture(c.layout, c.level, report));
    ASSERT_TRUE(report.summaryPasses()) << report.structure.detail << report.profile.detail;
    EXPECT_TRUE(report.overlaps.pass && report.start.pass && report.rest.pass &&
                report.onScreen.pass)
        << "the fixture stands still and clear: " << report.overlaps.detail << report.start.detail
        << report.rest.detail << report.onScreen.detail;
    EXPECT_EQ(report.buttons.pass, c.fault == nullptr) << report.buttons.detail;
    if (c.fault) {
        EXPECT_EQ(report.buttons.detail, c.fault);
    }
    EXPECT_EQ(LevelChecker::passes(report, "final"), c.fault == nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnderAButton,
    ::testing::Values(ButtonCase{"tablet_pause", DeviceLayout::Tablet, 4,
                                 "element 3 lies 100 % under the pause button"},
                      ButtonCase{"phone_pause", DeviceLayout::Phone, 4,
                                 "element 3 lies 100 % under the pause button"},
                      ButtonCase{"tallphone_pause", DeviceLayout::TallPhone, 4,
                                 "element 3 lies 30 % under the retry button, "
                                 "element 3 lies 65 % under the pause button"},
                      ButtonCase{"tablet_holy_water", DeviceLayout::Tablet, 5,
                                 "element 3 lies 100 % under the holy water "
                                 "button"},
                      ButtonCase{"tablet_partly_under_the_shield", DeviceLayout::Tablet, 6,
                                 "element 3 lies 17 % under the shield button"},
                      ButtonCase{"reward_level_without_power_ups", DeviceLayout::Tablet, 100,
                                 nullptr},
                      ButtonCase{"nothing_under_a_button", DeviceLayout::Tablet, 3, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShellCase {
    const char* name;
    int level;
    /// What the start check says, or null where it passes.
    const char* fault;
};

class ShellsInSight : public ::testing::TestWithParam<ShellCase> {};

// A reward shell the player cannot see at the start fails the level. Fixture level 101 makes
// an ice block after its first shell, over it (the later element is drawn in front); 102 makes
// the same ice before the shells, so the shell lies in front of it; 103 puts the first shell
// behind the pause button, and 104 lets it rise five metres, behind the pause button at the
// top of its way. 105 starts it below the bottom edge, 106 behind the water band along the
// bottom and 107 partly above the top edge. 108 starts it below the bottom edge as well, but
// its summary says it starts out of sight, and it rises four metres into view; 109's summary
// says the same of a shell that does not move, which never shows. The other five shells
// stand in the open.
TEST_P(ShellsInSight, AShellHiddenBehindAPieceOrAButtonFailsTheStart) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    LevelReport report;
    ASSERT_NO_FATAL_FAILURE(checkFixture(DeviceLayout::Tablet, c.level, report));
    ASSERT_TRUE(report.summaryPasses()) << report.structure.detail << report.profile.detail;
    EXPECT_TRUE(report.overlaps.pass && report.rest.pass && report.onScreen.pass &&
                report.buttons.pass)
        << report.overlaps.detail << report.rest.detail << report.onScreen.detail
        << report.buttons.detail;
    EXPECT_EQ(report.start.pass, c.fault == nullptr) << report.start.detail;
    if (c.fault) {
        EXPECT_EQ(report.start.detail, c.fault);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShellsInSight,
    ::testing::Values(ShellCase{"behind_an_ice_made_after_it", 101,
                                "shell 3 lies 100 % hidden at the start, behind element 9"},
                      ShellCase{"in_front_of_an_ice_made_before_it", 102, nullptr},
                      ShellCase{"behind_the_pause_button", 103,
                                "shell 3 lies 100 % hidden at the start, behind the pause button"},
                      ShellCase{"rising_behind_the_pause_button", 104,
                                "shell 3 passes 76 % hidden behind the pause button on its way"},
                      ShellCase{"below_the_bottom_edge", 105,
                                "shell 3 lies 100 % hidden at the start, below the bottom edge"},
                      ShellCase{"behind_the_water_band", 106,
                                "shell 3 lies 55 % hidden at the start, behind the water band"},
                      ShellCase{"above_the_top_edge", 107,
                                "shell 3 lies 34 % hidden at the start, above the top edge"},
                      ShellCase{"rising_into_sight_by_design", 108, nullptr},
                      ShellCase{"out_of_sight_by_design_but_still", 109,
                                "shell 3 starts out of sight and never moves into it"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OutlineCase {
    const char* name;
    PieceOutline::Polygon polygon;
    double inside;
};

class OutlineInRect : public ::testing::TestWithParam<OutlineCase> {};

// The part of a piece's outline inside a button's frame (0, 0)-(10, 10): a rectangle wholly
// in, half in, only touching its edge, and a diamond (a square turned by 45 degrees) half in.
TEST_P(OutlineInRect, MeasuresThePartInsideTheRectangle) {
    const auto& c = GetParam();
    auto rect = platform::Rect::make(0, 0, 10, 10);
    EXPECT_NEAR(PieceOutline::areaOf(PieceOutline::clip(c.polygon, rect)), c.inside, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutlineInRect,
    ::testing::Values(OutlineCase{"wholly_inside", {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, 16},
                      OutlineCase{"half_inside", {{5, 2}, {15, 2}, {15, 6}, {5, 6}}, 20},
                      OutlineCase{"touching_the_edge", {{10, 2}, {14, 2}, {14, 6}, {10, 6}}, 0},
                      OutlineCase{"diamond_corner", {{10, 2}, {14, 6}, {10, 10}, {6, 6}}, 16}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The button frames come from the bundle's interface files; one that is missing, not a
// regular file (a FIFO would block whoever opens it) or without a button is an error for its
// layout, and the other layouts keep their frames.
TEST(GameplayButtonFrames, AnInterfaceFileThatCannotGiveThemIsAnErrorForItsLayoutOnly) {
    testsupport::TestHost host;
    auto bundle = host.home() / "bundle";
    auto folder = bundle / "interface";
    std::filesystem::create_directories(folder);
    auto shipped = platform::Paths::bundle() / "interface";
    std::filesystem::copy_file(shipped / "GamePlayViewController_ipad.json",
                               folder / "GamePlayViewController_ipad.json");
    ASSERT_EQ(mkfifo((folder / "GamePlayViewController_iPhone.json").c_str(), 0600), 0);
    std::ofstream(folder / "GamePlayViewController_iPhone5.json")
        << R"({"class": "View", "frame": [0, 0, 568, 320], "subviews": [
              {"class": "Button", "outlet": "resetBtn", "frame": [318, 4, 40, 30]}]})";
    platform::Paths::setBundle(bundle);

    auto table = GameplayButtons::readAll();
    ASSERT_EQ(table.frames.count(DeviceLayout::Tablet), 1u);
    EXPECT_EQ(table.frames[DeviceLayout::Tablet].size(), GameplayButtons::all().size());
    EXPECT_EQ(table.frames.count(DeviceLayout::Phone), 0u);
    EXPECT_EQ(table.frames.count(DeviceLayout::TallPhone), 0u);
    EXPECT_NE(table.errors[DeviceLayout::Phone].find("GamePlayViewController_iPhone.json: cannot "
                                                     "read"),
              std::string::npos)
        << table.errors[DeviceLayout::Phone];
    EXPECT_EQ(table.errors[DeviceLayout::TallPhone],
              "GamePlayViewController_iPhone5.json: no outlet \"pauseBtn\" with a frame");
}

} // namespace
