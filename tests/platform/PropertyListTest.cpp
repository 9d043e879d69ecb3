#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Log.h"
#include "support/TestHost.h"

#include <cerrno>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>

using platform::PropertyList;
using platform::PropertyListFormat;
using platform::Value;
namespace fs = std::filesystem;

namespace {

Value sampleRecords() {
    Value root = Value::dictionary();
    root.set("shell", Value::dictionary().set("Count", 1250));
    root.set("negative", -1);
    root.set("big", static_cast<long long>(1) << 40);
    root.set("ratio", 0.1);
    root.set("flag", true);
    root.set("name", "Tottermere \xE2\x80\x94 jar & <fish>");
    root.set("blob", Value::Data{0, 1, 2, 255});
    root.set("when", Value::Date{794134800.0});
    root.set("list", Value::array().append(1).append("two").append(Value::dictionary()));
    return root;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PropertyListFiles : public ::testing::TestWithParam<PropertyListFormat> {
protected:
    testsupport::TestHost host;
};

TEST_P(PropertyListFiles, WrittenValuesReadBackEqual) {
    fs::path file = host.home() / "records.plist";
    ASSERT_TRUE(PropertyList::writeFile(file, sampleRecords(), GetParam()));
    auto back = PropertyList::readFile(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, sampleRecords()) << back->describe();
}

INSTANTIATE_TEST_SUITE_P(BothFormats, PropertyListFiles,
                         ::testing::Values(PropertyListFormat::Xml, PropertyListFormat::Binary));

TEST(PropertyList, XmlAndBinaryOfOneValueAreEqualAndDiffer) {
    auto xml = PropertyList::serialize(sampleRecords(), PropertyListFormat::Xml);
    auto binary = PropertyList::serialize(sampleRecords(), PropertyListFormat::Binary);
    EXPECT_NE(xml, binary);
    EXPECT_EQ(std::string(binary.begin(), binary.begin() + 8), "bplist00");
    EXPECT_EQ(PropertyList::parse(xml.data(), xml.size()),
              PropertyList::parse(binary.data(), binary.size()));
}

TEST(PropertyList, ReadsAHandWrittenXmlFixture) {
    testsupport::TestHost host;
    auto value = PropertyList::readFile(testsupport::TestHost::fixture("plist/progress.plist"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ((*value)["shell"]["Count"].intValue(), 340);
    EXPECT_EQ((*value)["pack2Unlocked"]["Shells"].intValue(), 2800);
    EXPECT_EQ((*value)["level3"].intValue(), -1);
}

struct BadFile {
    const char* fixture;
};

class UnreadablePropertyLists : public ::testing::TestWithParam<BadFile> {};

TEST_P(UnreadablePropertyLists, ReadAsNoValueWithOneLogLine) {
    testsupport::TestHost host;
    platform::Log::Capture log;
    fs::path path = testsupport::TestHost::fixture(GetParam().fixture);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_FALSE(PropertyList::readFile(path).has_value());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.count(path.filename().string()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UnreadablePropertyLists,
                         ::testing::Values(BadFile{"plist/truncated.plist"},
                                           BadFile{"plist/foreign.json"},
                                           BadFile{"plist/empty.plist"},
                                           BadFile{"plist/truncated-binary.plist"}));

TEST(PropertyList, AMissingFileIsNoValueAndNoLogLine) {
    testsupport::TestHost host;
    platform::Log::Capture log;
    EXPECT_FALSE(PropertyList::readFile(host.home() / "absent.plist").has_value());
    EXPECT_TRUE(log.lines().empty());
}

int failingRename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

TEST(PropertyList, AWriteWhoseRenameFailsLeavesTheOldFileWhole) {
    testsupport::TestHost host;
    fs::path file = host.home() / "Tottermere.plist";
    ASSERT_TRUE(PropertyList::writeFile(file, Value::dictionary().set("shell", 10)));
    std::string before = slurp(file);

    PropertyList::setRenameFunctionForTesting(&failingRename);
    platform::Log::Capture log;
    EXPECT_FALSE(PropertyList::writeFile(file, Value::dictionary().set("shell", 99)));
    PropertyList::setRenameFunctionForTesting(nullptr);

    EXPECT_EQ(slurp(file), before);
    EXPECT_EQ(log.count("Tottermere.plist"), 1u);
    // No temporary file is left beside it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(host.home()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(PropertyList, AWriteIntoAMissingFolderFailsAndSaysSo) {
    testsupport::TestHost host;
    platform::Log::Capture log;
    EXPECT_FALSE(PropertyList::writeFile(host.home() / "no" / "such" / "x.plist", Value(1)));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(PropertyList, DatesBeyondWhatTheFormatKeepsAreWrittenAtItsEnds) {
    struct Case {
        double stored;
        double read;
    };
    const Case cases[] = {
        {794134800.0, 794134800.0}, {-3e9, -2147483648.0},
        {1e300, 2147483647.0},      {-std::numeric_limits<double>::infinity(), -2147483648.0},
        {std::nan(""), 0.0},
    };
    for (const auto& c : cases)
        for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
            auto bytes = PropertyList::serialize(Value(Value::Date{c.stored}), format);
            auto back = PropertyList::parse(bytes.data(), bytes.size());
            ASSERT_TRUE(back && back->dateValue()) << c.stored;
            EXPECT_DOUBLE_EQ(back->dateValue()->absoluteTime, c.read) << c.stored;
        }
}

} // namespace
