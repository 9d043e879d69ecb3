// The layouts fixed placement by placement must equal their tables, field by field.
#include "levels/LevelLayout.h"
#include "support/TestHost.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>

namespace {

using Maker = LevelElement::Maker;

// The predicate takes unsigned char because std::isspace is undefined for negative values, which
// the bytes of the typographic minus can be where char is signed. The base() of the reverse
// iterator points just past the last non-space, so the second erase drops only the tail. A blank
// string is emptied by the first erase and the second then does nothing.
std::string trim(std::string s) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// "−1.57" with the typographic minus, "–" or "-" for none.
std::optional<double> numberIn(std::string cell) {
    cell = trim(cell);
    const std::string minus = "\xE2\x88\x92";
    // rfind with position 0 tests for a prefix only. std::stod and the pattern below know only the
    // ASCII minus, so "−1.57" becomes "-1.57" first.
    if (cell.rfind(minus, 0) == 0)
        cell = "-" + cell.substr(minus.size());
    if (cell.empty() || cell == "-" || cell == "\xE2\x80\x93")
        return std::nullopt;
    // A cell may name what its number is ("radius 20") or add a note after it.
    std::smatch m;
    // Searching instead of matching takes the first number anywhere in the cell: "radius 20" gives
    // 20. A cell of plain words gives no number, like a dash.
    if (!std::regex_search(cell, m, std::regex("-?\\d+(\\.\\d+)?")))
        return std::nullopt;
    return std::stod(m[0]);
}

// Splits a table row at its bars: "| 3 | x |" gives "3" and "x". Empty cells in the middle are
// kept, so a column has the same index in every row.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string cell;
    std::getline(in, cell, '|'); // before the first bar
    while (std::getline(in, cell, '|'))
        out.push_back(trim(cell));
    return out;
}

Maker makerOf(const std::string& cell) {
    static const std::map<std::string, Maker> names = {
        {"addstaticBoxWithWorld", Maker::GroundBox},
        {"addBlockWithWorld", Maker::Block},
        {"addIceWithWorld", Maker::Ice},
        {"addFixBlockWithWorld", Maker::FixedBlock},
        {"addTeethWithWorld", Maker::Teeth},
        {"addFlipTeethWithWorld", Maker::FlipTeeth},
        {"addTeleBoxWithWorld", Maker::TeleportExit},
        {"addTeleBoxSWithWorld", Maker::TeleportEntry},
        {"addRocketWithWorld", Maker::Rocket},
        {"addBombWithWorld", Maker::Bomb},
        {"addVerticalBarWithWorld", Maker::VerticalBar},
        {"addGunBoxWithWorld", Maker::Gun},
        {"addClampBoxWithWorld", Maker::Clamp},
        {"addMovingTeethWithWorld", Maker::MovingTeeth},
        {"addGlueBlockWithWorld", Maker::GlueBlock},
        {"addJarWithWorld", Maker::Jar},
        {"addWineBottle", Maker::WineBottle},
        {"addRewardBody", Maker::Shell},
    };
    // The leading "::" and the closing backtick make the whole name count, so "addBlockWithWorld"
    // is not found inside another maker's longer name. A name not in the map throws instead of
    // being passed over.
    for (const auto& [name, maker] : names)
        if (cell.find("::" + name + "`") != std::string::npos)
            return maker;
    throw std::runtime_error("unknown maker cell " + cell);
}

struct TableFile {
    std::string layout;
    int level;
    std::filesystem::path path;
};

// Called to supply the test parameters, before any test body runs. Each matching file becomes one
// test.
std::vector<TableFile> tables() {
    std::vector<TableFile> files;
    std::regex name("(tablet|phone)-(\\d{3})\\.table");
    for (const auto& entry :
         std::filesystem::directory_iterator(testsupport::TestHost::fixture("levels"))) {
        std::smatch m;
        std::string file = entry.path().filename().string();
        // The whole file name must match, which leaves out the other tables in the folder, such as
        // reward-shells.table. The matches point into the string, so it needs a variable that
        // outlives them.
        if (std::regex_match(file, m, name))
            files.push_back({m[1], std::stoi(m[2]), entry.path()});
    }
    // Directory iteration has no specified order; sorting by path keeps the order of the tests
    // stable.
    std::sort(files.begin(), files.end(),
              [](const TableFile& a, const TableFile& b) { return a.path < b.path; });
    return files;
}

class FixedLayouts : public ::testing::TestWithParam<TableFile> {};

// Pairs each table row with the layout element of the same number, then compares the totals so
// that an element without a row is noticed too.
TEST_P(FixedLayouts, EqualTheirTablesFieldByField) {
    testsupport::TestHost host;
    const auto& t = GetParam();
    std::string error;
    auto layout = LevelLayout::load(t.layout, t.level, error);
    ASSERT_TRUE(layout) << error;
    EXPECT_FALSE(layout->draft);
    std::ifstream in(t.path);
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        auto c = cells(line);
        // Only rows starting with a digit are placements; this passes over headings and rules. Ten
        // cells are needed because the notes are read from c[9].
        if (c.size() < 10 || c[0].empty() || !std::isdigit(static_cast<unsigned char>(c[0][0])))
            continue;
        int number = std::stoi(c[0]);
        ++rows;
        // Table numbers start at 1, so row 1 is element 0. A number past the end stops the test
        // here, before the index is used.
        ASSERT_LE(static_cast<std::size_t>(number), layout->elements.size()) << t.path;
        const LevelElement& e = layout->elements[static_cast<std::size_t>(number - 1)];
        std::string where = t.path.filename().string() + " #" + c[0];
        Maker maker = makerOf(c[1]);
        // An ice block keeps the maker Block and is told apart by "Ice" in its third cell. For
        // every other row iceKind must be false.
        bool iceBlock = maker == Maker::Block && c[2].find("Ice") != std::string::npos;
        EXPECT_EQ(e.maker, maker) << where;
        EXPECT_EQ(e.iceKind, iceBlock) << where;
        if (maker == Maker::GroundBox)
            continue; // placed by the builder; its own tests pin where
        auto angle = numberIn(c[4]);
        // Having no angle is a value of its own: a dash in the table must meet an unset angle, not
        // a zero.
        EXPECT_EQ(e.angle.has_value(), angle.has_value()) << where;
        if (angle && e.angle) {
            EXPECT_NEAR(*e.angle, *angle, 1e-6) << where;
        }
        EXPECT_DOUBLE_EQ(e.x, *numberIn(c[5])) << where;
        EXPECT_DOUBLE_EQ(e.y, *numberIn(c[6])) << where;
        auto first = numberIn(c[7]);
        // The same column holds the radius for bottles and shells and the half width for the rest,
        // followed by the half height. A jar's size is not compared.
        if (maker == Maker::WineBottle || maker == Maker::Shell) {
            EXPECT_DOUBLE_EQ(e.radius, *first) << where;
        } else if (maker != Maker::Jar) {
            EXPECT_DOUBLE_EQ(e.halfWidth, *first) << where;
            EXPECT_DOUBLE_EQ(e.halfHeight, *numberIn(c[8])) << where;
        }
        std::smatch m;
        // Image and side are compared only where the note gives them, as a single digit.
        if (std::regex_search(c[9], m, std::regex("image (\\d)"))) {
            EXPECT_EQ(e.image, std::stoi(m[1])) << where;
        }
        if (std::regex_search(c[9], m, std::regex("side (\\d)"))) {
            EXPECT_EQ(e.side, std::stoi(m[1])) << where;
        }
    }
    // Keeps a table that could not be opened or parsed from passing with no rows compared.
    EXPECT_GE(rows, 5) << t.path;
    std::size_t ropes = static_cast<std::size_t>(
        std::count_if(layout->elements.begin(), layout->elements.end(),
                      [](const LevelElement& e) { return e.maker == Maker::Rope; }));
    // Ropes have no rows in the tables, so they are added to the count: 12 rows and 2 ropes need
    // 14 elements.
    EXPECT_EQ(static_cast<std::size_t>(rows) + ropes, layout->elements.size()) << t.path;
}

INSTANTIATE_TEST_SUITE_P(Tables, FixedLayouts, ::testing::ValuesIn(tables()),
                         [](const ::testing::TestParamInfo<TableFile>& info) {
                             // std::stoi drops the leading zeros, so tablet-007.table gives
                             // "tablet7". The dash is left out because test names allow only
                             // letters, digits and underscores.
                             return info.param.layout + std::to_string(info.param.level);
                         });

// Reads whole-number pairs written "(x, y)": "(−120, 45)" gives -120 and 45. The cell is taken by
// value because its minus signs are rewritten, and text in any other form is passed over.
std::vector<std::pair<double, double>> points(std::string cell) {
    std::vector<std::pair<double, double>> out;
    const std::string minus = "\xE2\x88\x92";
    for (std::size_t at; (at = cell.find(minus)) != std::string::npos;)
        cell.replace(at, minus.size(), "-");
    std::regex point("\\((-?\\d+), (-?\\d+)\\)");
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), point);
         it != std::sregex_iterator(); ++it)
        out.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    return out;
}

// Keeps the layout's order. The pointers lead into the layout, which must outlive them unchanged.
std::vector<const LevelElement*> elements(const LevelLayout& layout, Maker maker) {
    std::vector<const LevelElement*> out;
    for (const auto& e : layout.elements)
        if (e.maker == maker)
            out.push_back(&e);
    return out;
}

TEST(RewardPack, EveryShellStandsWhereItsTableSays) {
    testsupport::TestHost host;
    std::ifstream in(testsupport::TestHost::fixture("levels/reward-shells.table"));
    std::string line;
    int levels = 0;
    while (std::getline(in, line)) {
        auto c = cells(line);
        if (c.size() < 3 || c[0].empty() || !std::isdigit(static_cast<unsigned char>(c[0][0])))
            continue;
        int level = std::stoi(c[0]);
        ++levels;
        // One row serves both layouts: the second cell lists the tablet's points, the third the
        // phone's.
        for (auto [folder, cell] : {std::pair{"tablet", c[1]}, {"phone", c[2]}}) {
            std::string error;
            auto layout = LevelLayout::load(folder, level, error);
            ASSERT_TRUE(layout) << error;
            auto shells = elements(*layout, Maker::Shell);
            auto expected = points(cell);
            // Both counts are asserted first because the loop indexes both lists. Shells are
            // paired with points by position, so their order matters as well.
            ASSERT_EQ(shells.size(), 6u) << folder << " " << level;
            ASSERT_EQ(expected.size(), 6u) << folder << " " << level;
            for (std::size_t i = 0; i < 6; ++i) {
                EXPECT_DOUBLE_EQ(shells[i]->x, expected[i].first) << folder << " " << level;
                EXPECT_DOUBLE_EQ(shells[i]->y, expected[i].second) << folder << " " << level;
            }
        }
    }
    EXPECT_GE(levels, 18);
}

TEST(RewardPack, TheGunsOfTheLastTwoLevelsStandWhereTheirTableSays) {
    testsupport::TestHost host;
    struct Gun {
        int level;
        const char* folder;
        std::vector<std::pair<double, double>> at;
        double angle;
    };
    // The angle is read only for level 116, where all guns share it. Level 115's two guns differ
    // and are checked by hand below, so its zeros are not compared.
    const Gun guns[] = {{115, "tablet", {{100, 643}, {800, 583}}, 0},
                        {115, "phone", {{30, 246}, {380, 210}}, 0},
                        {116, "tablet", {{310, 683}, {530, 683}, {710, 683}}, 1.5707964},
                        {116, "phone", {{135, 272}, {245, 272}, {335, 272}}, 1.5707964}};
    for (const auto& g : guns) {
        std::string error;
        auto layout = LevelLayout::load(g.folder, g.level, error);
        ASSERT_TRUE(layout) << error;
        auto placed = elements(*layout, Maker::Gun);
        ASSERT_EQ(placed.size(), g.at.size()) << g.folder << " " << g.level;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_DOUBLE_EQ(placed[i]->x, g.at[i].first);
            EXPECT_DOUBLE_EQ(placed[i]->y, g.at[i].second);
        }
        if (g.level == 115) {
            // In radians, about 30 and 130 degrees, in the order the guns are placed.
            EXPECT_NEAR(placed[0]->gunAngle, 0.5235988, 1e-6);
            EXPECT_NEAR(placed[1]->gunAngle, 2.268928, 1e-6);
        } else {
            for (const auto* gun : placed)
                EXPECT_NEAR(gun->gunAngle, g.angle, 1e-6);
        }
    }
}

} // namespace
