/*
 * Checks that a solution goes into a level's JSON file without disturbing the rest of it. The
 * table runs withSolution on text in memory and compares the whole result, while the
 * SolutionWriter tests run write on files in a TestHost home and read them back. scriptOf turns a
 * JSON list of steps into the LevelScript both calls take, and read fetches a file's bytes for the
 * comparisons. The folder LevelLayout loads from is set by a static call, so it has to be set
 * before the level is loaded.
 */
#include "LevelSolutionWriter.h"

#include "levels/LevelLayout.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Steps that do not form a script are reported with EXPECT, as ASSERT cannot be used in a function
// that returns a value; the caller then goes on with an empty script.
LevelScript scriptOf(const char* steps) {
    std::string error;
    auto script = LevelScript::parse(nlohmann::json::parse(steps), error);
    EXPECT_TRUE(script) << error;
    return script.value_or(LevelScript{});
}

// Binary mode brings line ends through unchanged. A missing file gives an empty string, the same
// as an empty one.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

constexpr const char* kTwoSteps =
    R"([{"tick": 170, "tap": 3}, {"tick": 260, "flick": 2, "dx": -80, "moves": 4}])";

struct TextCase {
    const char* what;
    const char* before;
    const char* steps;
    const char* after;
};

class SolutionText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SolutionText, GoesInWithEverythingElseKept) {
    const auto& c = GetParam();
    std::string error;
    auto text = LevelSolutionWriter::withSolution(c.before, scriptOf(c.steps), error);
    ASSERT_TRUE(text) << c.what << ": " << error;
    EXPECT_EQ(*text, c.after) << c.what;
}

// A key after the elements keeps its place behind the new list, even when its string holds a ] or
// an escaped quote that a plain search for the bracket would trip over. That text also ends
// without a newline, and none may be added. An old list is replaced where it stood, even ahead of
// the elements, and an empty script becomes [] on the same line.
INSTANTIATE_TEST_SUITE_P(
    Table, SolutionText,
    ::testing::Values(
        TextCase{"a new solution after the elements",
                 "{\n  \"level\": 1,\n  \"draft\": false,\n  \"elements\": [\n"
                 "    {\"maker\": \"groundBox\"},\n    {\"maker\": \"jar\", \"x\": 1, \"y\": 2}\n"
                 "  ]\n}\n",
                 kTwoSteps,
                 "{\n  \"level\": 1,\n  \"draft\": false,\n  \"elements\": [\n"
                 "    {\"maker\": \"groundBox\"},\n    {\"maker\": \"jar\", \"x\": 1, \"y\": 2}\n"
                 "  ],\n  \"solution\": [\n    {\"tick\": 170, \"tap\": 3},\n"
                 "    {\"tick\": 260, \"flick\": 2, \"dx\": -80, \"moves\": 4}\n  ]\n}\n"},
        TextCase{"a key after the elements stays after the solution",
                 "{\n  \"elements\": [\n    {\"maker\": \"groundBox\"}\n  ],\n"
                 "  \"notes\": \"a ] and a \\\" in a string\"\n}",
                 R"([{"tick": 170, "tap": 3}])",
                 "{\n  \"elements\": [\n    {\"maker\": \"groundBox\"}\n  ],\n"
                 "  \"solution\": [\n    {\"tick\": 170, \"tap\": 3}\n  ],\n"
                 "  \"notes\": \"a ] and a \\\" in a string\"\n}"},
        TextCase{"an old solution replaced in its place",
                 "{\n  \"solution\": [\n    {\"tick\": 1, \"tap\": 2}\n  ],\n"
                 "  \"elements\": [{\"maker\": \"groundBox\"}],\n  \"draft\": false\n}\n",
                 kTwoSteps,
                 "{\n  \"solution\": [\n    {\"tick\": 170, \"tap\": 3},\n"
                 "    {\"tick\": 260, \"flick\": 2, \"dx\": -80, \"moves\": 4}\n  ],\n"
                 "  \"elements\": [{\"maker\": \"groundBox\"}],\n  \"draft\": false\n}\n"},
        TextCase{"an empty solution",
                 "{\"elements\": [], \"solution\": [{\"tick\": 1, \"tap\": 2}]}", "[]",
                 "{\"elements\": [], \"solution\": []}"}));

// The table's rows run under the suite name Table/SolutionText, so this plain test can use the
// bare name without clashing with their fixture class.
TEST(SolutionText, IsRefusedForWhatIsNotALevelFile) {
    // A list at the top, an object that never closes, and an object with a solution but no
    // elements: the elements are required even where an old solution could be replaced.
    for (const char* text : {"[1, 2]", "{\"level\": 1", "{\"level\": 1, \"solution\": []}"}) {
        std::string error;
        EXPECT_FALSE(LevelSolutionWriter::withSolution(text, scriptOf(kTwoSteps), error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(SolutionWriter, ReplacesTheFileWholeAndTheLevelStillReads) {
    testsupport::TestHost host;
    fs::path folder = host.home() / "levels";
    fs::create_directories(folder / "tablet");
    fs::path file = folder / "tablet" / "level-001.json";
    fs::copy_file(testsupport::TestHost::fixture("levels/solver/tablet/level-001.json"), file);
    ::chmod(file.c_str(), 0644);
    std::string before = read(file);

    std::string error;
    ASSERT_TRUE(LevelSolutionWriter::write(file, scriptOf(kTwoSteps), error)) << error;
    std::string after = read(file);
    // Everything up to the end of the elements is as it was.
    std::size_t elementsEnd = before.find("\n  ]") + 4;
    EXPECT_EQ(after.substr(0, elementsEnd), before.substr(0, elementsEnd));
    EXPECT_NE(after.find("\"notes\": \"kept as it is by the solution writer\""), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits. A file replaced whole could come back with other
    // permissions, so the 0644 set above must survive the write.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "tablet"), fs::directory_iterator()),
              1);

    auto solution = LevelScript::load(file.string(), error);
    ASSERT_TRUE(solution) << error;
    ASSERT_EQ(solution->steps.size(), 2u);
    EXPECT_EQ(solution->steps[1].dx, -80);
    LevelLayout::setFolder(folder);
    EXPECT_TRUE(LevelLayout::load("tablet", 1, error)) << error;

    // A second solution replaces the first.
    ASSERT_TRUE(LevelSolutionWriter::write(file, scriptOf(R"([{"tick": 200, "tap": 3}])"), error));
    auto again = LevelScript::load(file.string(), error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->steps.size(), 1u);
    // The first and last places of the key are the same, so it occurs once. Loading alone would
    // not show this, as nlohmann's parser accepts a repeated key and keeps one value.
    EXPECT_EQ(read(file).find("\"solution\""), read(file).rfind("\"solution\""));
}

TEST(SolutionWriter, LeavesABrokenOrMissingFileAlone) {
    testsupport::TestHost host;
    fs::path broken = host.home() / "level-002.json";
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before write opens it.
    std::ofstream(broken) << "{\"level\": 2, \"elements\": [";
    std::string error;
    EXPECT_FALSE(LevelSolutionWriter::write(broken, scriptOf(kTwoSteps), error));
    EXPECT_NE(error.find("level-002.json"), std::string::npos) << error;
    EXPECT_EQ(read(broken), "{\"level\": 2, \"elements\": [");
    EXPECT_FALSE(LevelSolutionWriter::write(host.home() / "none.json", scriptOf(kTwoSteps), error));
    EXPECT_NE(error.find("none.json"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(host.home() / "none.json"));
}

} // namespace
