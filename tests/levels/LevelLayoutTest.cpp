/*
 * Hands level documents, as JSON text, to LevelLayout::parse and checks what it refuses, in which
 * words, and how the builder treats what it accepts. parse returns a layout, or nothing and an
 * error that opens with the name it was given. Many documents come from tabletLevel, where a
 * case's own elements start at number 4. Limits are met in two stages: parse checks size, counts,
 * ranges and structure, while a rope's length and the match with the device are checked when a
 * LevelScene builds the layout.
 */
#include "levels/LevelLayout.h"
#include "levels/LevelScene.h"
#include "platform/foundation/Log.h"
#include "shared/JarScene.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A tablet level of a ground box, one block, the jar and whatever a case adds after them.
std::string tabletLevel(const std::string& more, const std::string& layout = "tablet") {
    // Messages count elements from 1: the ground box is 1, the block 2 and the jar 3. The added
    // text is pasted in as it stands, so several elements need commas between them, and an empty
    // string leaves just these three. The layout argument changes the "layout" value and no
    // position; the block and the jar lie within the phone's ranges too.
    return R"({"level": 7, "layout": ")" + layout + R"(", "elements": [{"maker": "groundBox"},
        {"maker": "block", "x": 450, "y": 300, "halfWidth": 40, "halfHeight": 20},
        {"maker": "jar", "x": 480, "y": 200})" +
           (more.empty() ? "" : ", " + more) + "]}";
}

// what becomes the test's name and so holds no spaces, document is the whole text of a level file,
// and says is a part that the message must contain. A says without the element's number, as in
// sagZero, leaves that number unchecked.
struct Refusal {
    const char* what;
    std::string document;
    const char* says;
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

// Some rows break two rules, and the message expected shows which is checked first. The teleport
// entry with a halfHeight of 10 also has no exit before it, yet the error must be about
// halfHeight; the file with its level as text has no jar either, yet the level is named. Fields
// are thus checked before pairs and jars, and changing that order would fail these rows.
TEST_P(Refusals, NameTheElementAndTheField) {
    std::string error;
    // The name serves the messages alone: parse works on the text it is handed, so no file called
    // level-007.json is needed.
    auto layout = LevelLayout::parse(GetParam().document, "level-007.json", error);
    EXPECT_FALSE(layout);
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
    // rfind with position 0 can match only at the very start, so this asks that the message begins
    // with the file's name and a colon.
    EXPECT_EQ(error.rfind("level-007.json: ", 0), 0u) << error;
}

// Left open after a comma, so a case adds the remaining fields and the closing brace. With
// "halfHeight": 20 and a brace it is a complete, valid block; any further field put there is then
// the one fault.
const std::string block = R"({"maker": "block", "x": 450, "y": 100, "halfWidth": 40, )";
// Lacks just the angle and the closing brace.
const std::string teeth =
    R"({"maker": "teeth", "x": 10, "y": 10, "halfWidth": 40, "halfHeight": 9, )";

// Positions may lie one screen outside: x from -1024 to 2048 on the 1024 point wide tablet, from
// -480 to 960 on the 480 point phone. Half sizes end at half the screen's width, 512 or 240, and
// the tablet's radius at half its height, 384. A rope may name earlier elements only, so 1 to 3
// for element 4; for element 5, number 4 is in range but refused because it is itself a rope.
// Messages print numbers with six digits, so -2147483649 reads -2.14748e+09.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        Refusal{"x1e308",
                tabletLevel(
                    R"({"maker": "block", "x": 1e308, "y": 1, "halfWidth": 4, "halfHeight": 4})"),
                R"(element 4 (block): "x" must be from -1024 to 2048, not 1e+308)"},
        Refusal{"yMinus1e308",
                tabletLevel(
                    R"({"maker": "ice", "x": 1, "y": -1e308, "halfWidth": 4, "halfHeight": 4})"),
                R"(element 4 (ice): "y" must be from -768 to 1536, not -1e+308)"},
        Refusal{
            "phoneX",
            tabletLevel(R"({"maker": "bomb", "x": 1000, "y": 1, "halfWidth": 4, "halfHeight": 4})",
                        "phone"),
            R"(element 4 (bomb): "x" must be from -480 to 960, not 1000)"},
        Refusal{"halfHeightTiny", tabletLevel(block + R"("halfHeight": 1e-30})"),
                R"(element 4 (block): "halfHeight" must be from 0.5 to 512, not 1e-30)"},
        Refusal{
            "halfWidthScreens",
            tabletLevel(
                R"({"maker": "fixedBlock", "x": 1, "y": 1, "halfWidth": 1e6, "halfHeight": 4})"),
            R"("halfWidth" must be from 0.5 to 512, not 1e+06)"},
        Refusal{
            "entryNoTallerThanItsCap",
            tabletLevel(
                R"({"maker": "teleportEntry", "x": 1, "y": 1, "halfWidth": 80, "halfHeight": 10, "image": 1})"),
            R"(element 4 (teleportEntry): "halfHeight" must be from 10.5 to 512, not 10)"},
        Refusal{
            "phoneEntryNoTallerThanItsCap",
            tabletLevel(
                R"({"maker": "teleportEntry", "x": 1, "y": 1, "halfWidth": 8, "halfHeight": 4, "image": 1})",
                "phone"),
            R"(element 4 (teleportEntry): "halfHeight" must be from 4.5 to 240, not 4)"},
        Refusal{
            "fixedBlockNoTallerThanItsStrip",
            tabletLevel(
                R"({"maker": "fixedBlock", "x": 1, "y": 1, "halfWidth": 8, "halfHeight": 2.5})"),
            R"(element 4 (fixedBlock): "halfHeight" must be from 3 to 512, not 2.5)"},
        Refusal{"radiusZero",
                tabletLevel(R"({"maker": "wineBottle", "x": 1, "y": 1, "radius": 0})"),
                R"(element 4 (wineBottle): "radius" must be from 0.5 to 384, not 0)"},
        Refusal{"sizeAsText", tabletLevel(block + R"("halfHeight": "20"})"),
                R"(element 4 (block): "halfHeight" is not a number)"},
        Refusal{"ropeToItself",
                tabletLevel(R"({"maker": "rope", "bodyA": 2, "bodyB": 2, "sag": 1})"),
                R"(element 4 (rope): "bodyA" and "bodyB" are both element 2)"},
        Refusal{"ropeToALaterElement",
                tabletLevel(R"({"maker": "rope", "bodyA": 2, "bodyB": 4, "sag": 1})"),
                R"(element 4 (rope): "bodyB" must be from 1 to 3, not 4)"},
        Refusal{"ropeToARope", tabletLevel(R"({"maker": "rope", "bodyA": 2, "bodyB": 3, "sag": 1},
                                           {"maker": "rope", "bodyA": 2, "bodyB": 4, "sag": 1})"),
                "element 5 (rope): element 4 is a rope"},
        Refusal{"sagAMillion",
                tabletLevel(R"({"maker": "rope", "bodyA": 2, "bodyB": 3, "sag": 1e6})"),
                R"(element 4 (rope): "sag" must be from 1 to 4, not 1e+06)"},
        Refusal{"sagZero", tabletLevel(R"({"maker": "rope", "bodyA": 2, "bodyB": 3, "sag": 0})"),
                R"("sag" must be from 1 to 4, not 0)"},
        Refusal{"angle", tabletLevel(teeth + R"("angle": 1e308})"),
                R"(element 4 (teeth): "angle" must be from -12.57 to 12.57)"},
        Refusal{
            "gunAngle",
            tabletLevel(
                R"({"maker": "gun", "x": 1, "y": 1, "halfWidth": 4, "halfHeight": 4, "gunAngle": 1e9, "shift": 1})"),
            R"(element 4 (gun): "gunAngle" must be from -12.57 to 12.57, not 1e+09)"},
        Refusal{
            "shift",
            tabletLevel(
                R"({"maker": "gun", "x": 1, "y": 1, "halfWidth": 4, "halfHeight": 4, "gunAngle": 1, "shift": 1e9})"),
            R"(element 4 (gun): "shift" must be from -32 to 32, not 1e+09)"},
        Refusal{
            "speed",
            tabletLevel(
                R"({"maker": "movingTeeth", "x": 1, "y": 1, "halfWidth": 4, "halfHeight": 4, "speed": 50})"),
            R"(element 4 (movingTeeth): "speed" must be from -1 to 1, not 50)"},
        Refusal{
            "image",
            tabletLevel(
                R"({"maker": "teleportExit", "x": 1, "y": 1, "halfWidth": 4, "halfHeight": 4, "image": 7})"),
            R"(element 4 (teleportExit): "image" must be from 1 to 2, not 7)"},
        Refusal{
            "side",
            tabletLevel(
                R"({"maker": "clamp", "x": 1, "y": 1, "halfWidth": 4, "halfHeight": 4, "side": -2147483649})"),
            R"(element 4 (clamp): "side" must be from 1 to 2, not -2.14748e+09)"},
        Refusal{
            "phase",
            tabletLevel(
                R"({"maker": "flipTeeth", "x": 1, "y": 1, "halfWidth": 4, "halfHeight": 4, "phase": 1e300})"),
            R"(element 4 (flipTeeth): "phase" must be from 0 to 200, not 1e+300)"},
        Refusal{
            "flagAsNumber",
            tabletLevel(
                R"({"maker": "rocket", "x": 1, "y": 1, "halfWidth": 4, "halfHeight": 4, "goesRight": 1})"),
            R"(element 4 (rocket): "goesRight" is not true or false)"},
        Refusal{"duplicateOfLater", tabletLevel(block + R"("halfHeight": 20, "duplicateOf": 9})"),
                R"(element 4 (block): "duplicateOf" must be from 1 to 3, not 9)"},
        Refusal{"motionNotObject",
                tabletLevel(R"({"maker": "shell", "x": 1, "y": 1, "radius": 20, "motion": 3})"),
                R"(element 4 (shell): "motion" needs a "mode")"},
        Refusal{
            "motionFar",
            tabletLevel(
                R"({"maker": "shell", "x": 1, "y": 1, "radius": 20, "motion": {"mode": "vertical", "a": 1e9, "b": 0, "velocity": 1}})"),
            R"(element 4 (shell): "a" must be from -96 to 96, not 1e+09)"},
        Refusal{
            "motionFast",
            tabletLevel(
                R"({"maker": "shell", "x": 1, "y": 1, "radius": 20, "motion": {"mode": "horizontal", "a": 3, "b": 0, "velocity": -1e20}})"),
            R"("velocity" must be from -10 to 10, not -1e+20)"},
        Refusal{"levelAsText",
                R"({"level": "7", "layout": "tablet", "elements": [{"maker": "groundBox"}]})",
                R"("level" must be a level number from 1 to 116)"},
        Refusal{
            "levelBeyond",
            R"({"level": 4294967296, "layout": "tablet", "elements": [{"maker": "groundBox"}]})",
            R"("level" must be a level number from 1 to 116)"},
        Refusal{"layoutUnknown",
                R"({"level": 7, "layout": "desk", "elements": [{"maker": "groundBox"}]})",
                R"("layout" must be "tablet" or "phone")"},
        Refusal{
            "draftAsText",
            R"({"level": 7, "layout": "tablet", "draft": "no", "elements": [{"maker": "groundBox"}]})",
            R"("draft" is not true or false)"},
        Refusal{"secondGround", tabletLevel(R"({"maker": "groundBox"})"),
                "2 ground boxes; a level holds at most 1"},
        // Fields the format does not list for a maker, in a motion or in the file itself.
        Refusal{"fieldNoBlockTakes", tabletLevel(block + R"("halfHeight": 20, "speed": 1})"),
                R"(element 4 (block): the unknown field "speed"; a block takes no such field)"},
        Refusal{"angleOfABlock", tabletLevel(block + R"("halfHeight": 20, "angle": 1.57})"),
                R"(element 4 (block): the unknown field "angle")"},
        Refusal{"misspeltField",
                tabletLevel(R"({"maker": "jar", "x": 1, "y": 1, "halfwidth": 50})"),
                R"(element 4 (jar): the unknown field "halfwidth")"},
        Refusal{
            "motionField",
            tabletLevel(
                R"({"maker": "shell", "x": 1, "y": 1, "radius": 20, "motion": {"mode": "fixed", "speed": 3}})"),
            R"(element 4 (shell): "motion" has the unknown field "speed")"},
        Refusal{
            "topLevelField",
            R"({"level": 7, "layout": "tablet", "colour": 3, "elements": [{"maker": "groundBox"}]})",
            R"(the unknown field "colour"; a level file holds "level", "layout")"},
        Refusal{
            "notesAsNumber",
            R"({"level": 7, "layout": "tablet", "notes": 3, "elements": [{"maker": "groundBox"}]})",
            R"("notes" is not text)"},
        // The structure the builder relies on: teleport pairs and the jar.
        Refusal{
            "entryWithoutExit",
            tabletLevel(
                R"({"maker": "teleportEntry", "x": 1, "y": 1, "halfWidth": 40, "halfHeight": 40, "image": 1})"),
            R"(element 4 (teleportEntry): no teleport exit right before it)"},
        Refusal{
            "exitWithoutEntry",
            tabletLevel(
                R"({"maker": "teleportExit", "x": 1, "y": 1, "halfWidth": 40, "halfHeight": 40, "image": 1},
                   {"maker": "bomb", "x": 100, "y": 1, "halfWidth": 40, "halfHeight": 40})"),
            R"(element 4 (teleportExit): no teleport entry right after it)"},
        Refusal{
            "pairOfTwoPictures",
            tabletLevel(
                R"({"maker": "teleportExit", "x": 1, "y": 1, "halfWidth": 40, "halfHeight": 40, "image": 1},
                   {"maker": "teleportEntry", "x": 100, "y": 1, "halfWidth": 40, "halfHeight": 40, "image": 2})"),
            R"(element 5 (teleportEntry): "image" is 2, its exit's (element 4) is 1)"},
        Refusal{"twoJars", tabletLevel(R"({"maker": "jar", "x": 700, "y": 200})"),
                "element 4 (jar): a second jar; a level has one"},
        Refusal{"noJar",
                R"({"level": 7, "layout": "tablet", "elements": [{"maker": "groundBox"},
                    {"maker": "block", "x": 450, "y": 300, "halfWidth": 40, "halfHeight": 20}]})",
                "no jar; levels 1 to 96 have one"},
        Refusal{"jarInARewardLevel",
                R"({"level": 97, "layout": "tablet", "elements": [{"maker": "groundBox"},
                    {"maker": "jar", "x": 480, "y": 200}]})",
                "element 2 (jar): reward levels (97 to 116) have no jar"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

// Joins count copies with a comma between them and none at either end, so the result fits straight
// into tabletLevel: a count of 2 gives "e, e". A count of 0 gives an empty string, for which
// tabletLevel adds nothing.
std::string manyOf(const std::string& element, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? ", " : "") + element;
    return out;
}

// Files that would take minutes to build or play are refused before anything is built.
TEST(LevelLayoutCaps, TwentyThousandExtraBlocksAreTooMany) {
    // A block takes 73 characters, 75 with its separator. 20000 of them make about 1.5 million,
    // far beyond the size cap, so the count of elements never comes into it.
    const std::string oneBlock = block + R"("halfHeight": 20})";
    std::string error;
    EXPECT_FALSE(LevelLayout::parse(tabletLevel(manyOf(oneBlock, 20000)), "f", error));
    // The size message runs on from the name without the colon that the other messages have, so a
    // caller cannot rely on the colon to split off the name.
    EXPECT_EQ(error, "f is larger than a level file may be (256 KB)");
    // Within the size, the count of elements is the cap.
    EXPECT_FALSE(LevelLayout::parse(tabletLevel(manyOf(oneBlock, 3000)), "f", error));
    // 3000 blocks are about 225,000 characters and fit the size cap. The count includes the three
    // elements that tabletLevel puts first, hence 3003.
    EXPECT_EQ(error, "f: 3003 elements; a level holds at most 200");
    // 197 + 3 = 200 is exactly the cap and must pass. The blocks all lie at the same place, which
    // the reader does not mind.
    EXPECT_TRUE(LevelLayout::parse(tabletLevel(manyOf(oneBlock, 197)), "f", error)) << error;
}

TEST(LevelLayoutCaps, AThousandMachinesAreTooManyAndSoIsAnEleventhRocket) {
    // Place and size are well inside their ranges, so the number of copies alone can cause a
    // refusal.
    const std::string rocket =
        R"({"maker": "rocket", "x": 1, "y": 1, "halfWidth": 4, "halfHeight": 4, "goesRight": true})";
    std::string error;
    // 1100 rockets are about 98,000 characters, so the size passes. They break the cap on elements
    // and the one on rockets alike; the message speaks of elements, so that cap is checked first.
    EXPECT_FALSE(LevelLayout::parse(tabletLevel(manyOf(rocket, 1100)), "f", error));
    EXPECT_EQ(error, "f: 1103 elements; a level holds at most 200");
    // Ten rockets are the most that pass. Eleven make a level of 14 elements, far below 200, so
    // the refusal that follows comes from the rockets' own cap.
    EXPECT_TRUE(LevelLayout::parse(tabletLevel(manyOf(rocket, 10)), "f", error)) << error;
    EXPECT_FALSE(LevelLayout::parse(tabletLevel(manyOf(rocket, 11)), "f", error));
    EXPECT_EQ(error, "f: 11 rockets; a level holds at most 10");
    // The caps differ by maker: seven shells are refused where seven rockets would pass.
    const std::string shell = R"({"maker": "shell", "x": 1, "y": 1, "radius": 20})";
    EXPECT_FALSE(LevelLayout::parse(tabletLevel(manyOf(shell, 7)), "f", error));
    EXPECT_EQ(error, "f: 7 shells; a level holds at most 6");
}

TEST(LevelLayoutCaps, AValueNestedDeepIsRefusedByItsType) {
    // 200,000 characters stay under the size cap, so this text does reach the JSON reader. It is
    // well-formed, with lists 100,000 deep, and the reader has to get through it without running
    // out of stack, which one that calls itself for each list could do.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string error;
    EXPECT_FALSE(LevelLayout::parse(
        tabletLevel(R"({"maker": "block", "y": 1, "halfWidth": 4, "halfHeight": 4, "x": )" + deep +
                    "}"),
        "f", error));
    // The deep value gets the same message as a text in place of a number, with the element and
    // field still named.
    EXPECT_EQ(error, R"(f: element 4 (block): "x" is not a number)");
}

TEST(LevelLayoutCaps, AFileLargerThanALevelFileMayBeIsRefusedUnread) {
    std::string error;
    // JSON allows spaces after the document, so without the size rule this would be a valid level.
    // The spaces alone fill the cap and the level's own text takes it over, which leaves the size
    // as the only reason to refuse it.
    std::string huge = tabletLevel("") + std::string(LevelLayout::kMaxFileBytes, ' ');
    EXPECT_FALSE(LevelLayout::parse(huge, "f", error));
    EXPECT_EQ(error, "f is larger than a level file may be (256 KB)");
}

// The reader lets every field go to the edge of its range; the builder must take such a level
// in a fresh world and the world must step it without harm.
TEST(LevelLayoutCaps, ALevelAtTheEdgesOfEveryRangeBuildsAndSteps) {
    testsupport::TestHost host;
    // The list runs from element 4 to 18, after the three of tabletLevel. The ropes count on that:
    // 6 and 7 are the teleport exit and entry, 2 and 3 the block and the jar. A line added or
    // moved ahead of the ropes shifts these numbers. The exit must stay right before its entry
    // with the same image, and each rope after the elements it ties. Both ends of a range are used
    // where possible, such as half sizes of 0.5 and 512.
    const std::string edges = R"(
        {"maker": "block", "x": -1024, "y": -768, "halfWidth": 0.5, "halfHeight": 0.5},
        {"maker": "block", "x": 2048, "y": 1536, "halfWidth": 512, "halfHeight": 512},
        {"maker": "teleportExit", "x": 0, "y": 0, "halfWidth": 0.5, "halfHeight": 0.5, "image": 2},
        {"maker": "teleportEntry", "x": 9, "y": 0, "halfWidth": 0.5, "halfHeight": 10.5, "image": 2},
        {"maker": "fixedBlock", "x": 300, "y": 0, "halfWidth": 0.5, "halfHeight": 3},
        {"maker": "gun", "x": 2048, "y": 1536, "halfWidth": 0.5, "halfHeight": 512, "gunAngle": -12.57, "shift": -32},
        {"maker": "teeth", "x": -1024, "y": 0, "halfWidth": 512, "halfHeight": 0.5, "angle": 12.57},
        {"maker": "flipTeeth", "x": 5, "y": 5, "halfWidth": 0.5, "halfHeight": 3, "phase": 200, "startFlipped": true},
        {"maker": "movingTeeth", "x": 600, "y": 5, "halfWidth": 0.5, "halfHeight": 0.5, "speed": 1},
        {"maker": "clamp", "x": 700, "y": 5, "halfWidth": 0.5, "halfHeight": 0.5, "side": 2},
        {"maker": "wineBottle", "x": 800, "y": 5, "radius": 0.5},
        {"maker": "shell", "x": 900, "y": 5, "radius": 384, "motion": {"mode": "vertical", "a": 96, "b": -96, "velocity": 10}},
        {"maker": "rope", "bodyA": 6, "bodyB": 7, "sag": 4},
        {"maker": "rope", "bodyA": 2, "bodyB": 3, "sag": 1},
        {"maker": "glueBlock", "x": 100, "y": 100, "halfWidth": 1, "halfHeight": 3, "duplicateOf": 2})";
    std::string error;
    auto layout = LevelLayout::parse(tabletLevel(edges), "edges", error);
    ASSERT_TRUE(layout) << error;
    // Set up before the scene, whose constructor does the building, so that it is in place for the
    // build as well as for the steps.
    platform::Log::Capture quiet;
    // Passing the layout itself builds it without looking up a file by number. The ASSERT above
    // has to come first, since an empty result must not be dereferenced.
    LevelScene scene(DeviceLayout::Tablet, *layout);
    ASSERT_TRUE(scene.result()) << scene.result().error;
    // levelInPlay is a flag and not the level's number: this layout says level 7, and 1 is still
    // the value expected.
    EXPECT_EQ(jarScene().levelInPlay, 1);
    // Extreme sizes and speeds may do their harm only once the world moves, so the positions are
    // checked after 30 ticks and not straight after the build.
    for (int i = 0; i < 30; ++i)
        scene.tick();
    for (b2Body* body : scene.builder().elementBodies())
        if (body) {
            // An overflow or a division by zero during a step would leave an infinite or NaN
            // coordinate. Where a body ends up does not matter here, and slots without a body are
            // skipped.
            EXPECT_TRUE(std::isfinite(body->GetPosition().x));
            EXPECT_TRUE(std::isfinite(body->GetPosition().y));
        }
}

// Every field may allow a rope that the builder then finds longer than a rope may be drawn.
TEST(LevelLayoutCaps, ARopeLongerThanARopeMayBeIsABuildError) {
    testsupport::TestHost host;
    std::string error;
    auto layout = LevelLayout::load("phone", 1, error);
    layout =
        LevelLayout::parse(R"({"level": 1, "layout": "phone", "elements": [{"maker": "groundBox"},
        {"maker": "fixedBlock", "x": -400, "y": 100, "halfWidth": 20, "halfHeight": 10},
        {"maker": "fixedBlock", "x": 900, "y": 100, "halfWidth": 20, "halfHeight": 10},
        {"maker": "rope", "bodyA": 2, "bodyB": 3, "sag": 4},
        {"maker": "jar", "x": 200, "y": 100}]})",
                           "far", error);
    // Each field is in range for the phone: both x values lie between -480 and 960, and sag is at
    // its highest, 4. parse does not weigh the distance between the two blocks against the sag, so
    // the document passes here and fails in the build.
    ASSERT_TRUE(layout) << error;
    platform::Log::Capture quiet;
    LevelScene scene(DeviceLayout::Phone, *layout);
    EXPECT_FALSE(scene.result());
    // The length is the distance times the sag: 900 - (-400) = 1300 points, times 4 is 5200. With
    // a sag of 1 the same rope would be 1300 points long and within the 3072. The message opens
    // with the layout and level, not with the name "far" given to parse.
    EXPECT_EQ(
        scene.result().error,
        "phone level 1: element 4 (rope) would be 5200 points long; a rope may be at most 3072");
    // A build that stops at an element must not leave the level marked as in play.
    EXPECT_EQ(jarScene().levelInPlay, 0);
}

TEST(LevelLayoutCaps, ALayoutIsBuiltOnlyOnItsOwnDevice) {
    testsupport::TestHost host;
    std::string error;
    auto layout = LevelLayout::parse(tabletLevel(""), "t", error);
    // The document is a valid tablet level, so the refusal below has to come from building it for
    // a phone.
    ASSERT_TRUE(layout) << error;
    platform::Log::Capture quiet;
    LevelScene scene(DeviceLayout::Phone, *layout);
    EXPECT_FALSE(scene.result());
    // The layout's name decides, not its positions: the same three elements would pass as a phone
    // layout. The message gives neither file nor level.
    EXPECT_EQ(scene.result().error, "A tablet layout cannot be built on this device");
}

} // namespace

namespace {

// A designer's notes and the recorded solution are the only fields beside the level's own,
// and a reward level has no jar.
TEST(LevelLayoutFields, NotesAndASolutionAreTakenAndARewardLevelHasNoJar) {
    std::string error;
    // A field the reader does not know is refused, as the "colour" row of the table shows, so
    // passing here means that "notes" and "solution" are known at the top level. A ground box and
    // a jar are enough for a level; no block is needed.
    auto layout = LevelLayout::parse(
        R"({"level": 7, "layout": "tablet", "notes": "a remark", "elements": [{"maker": "groundBox"},
            {"maker": "jar", "x": 480, "y": 200}], "solution": [{"tick": 170, "tap": 2}]})",
        "n", error);
    EXPECT_TRUE(layout) << error;
    // 97 is the first reward level. Under the number 96 the same elements would be refused for
    // want of a jar, while here a jar would be the fault. The shell's motion also shows that the
    // mode "fixed" needs no "a", "b" or "velocity".
    auto reward = LevelLayout::parse(
        R"({"level": 97, "layout": "tablet", "elements": [{"maker": "groundBox"},
            {"maker": "shell", "x": 10, "y": 10, "radius": 20, "motion": {"mode": "fixed"}}]})",
        "r", error);
    EXPECT_TRUE(reward) << error;
}

} // namespace
