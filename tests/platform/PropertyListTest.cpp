/*
 * Checks that property lists survive being written and read back in both formats, and that
 * failures are reported without harm to what is on disk. A failed read gives an empty optional and
 * a failed write gives false; the log tells a damaged file, which earns one line, from a missing
 * one, which earns none. Tests that touch the disk work in a TestHost's home folder. The later
 * tests go around the writer and assemble binary lists byte by byte, since they need loops, shared
 * objects and nesting that a plain tree of values cannot express or would be too large to hold.
 */
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyListLimits.h"
#include "support/TestHost.h"

#include <cerrno>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using platform::PropertyList;
using platform::PropertyListFormat;
using platform::Value;
namespace fs = std::filesystem;

namespace {

// Holds a value of each kind the tests store, built afresh on every call, so a comparison is
// between two separate trees.
Value sampleRecords() {
    Value root = Value::dictionary();
    root.set("shell", Value::dictionary().set("Count", 1250));
    root.set("negative", -1);
    // 2^40, or 1099511627776, does not fit in 32 bits.
    root.set("big", static_cast<long long>(1) << 40);
    // 0.1 has no exact binary form, so the XML text must carry enough digits to give back the very
    // same double.
    root.set("ratio", 0.1);
    root.set("flag", true);
    // The markup characters need escaping in XML, and the dash is not ASCII, so the binary form
    // cannot store this as an ASCII string.
    root.set("name", "Tottermere \xE2\x80\x94 jar & <fish>");
    root.set("blob", Value::Data{0, 1, 2, 255});
    // A whole number of seconds, because XML property lists keep no fractions in dates.
    root.set("when", Value::Date{794134800.0});
    root.set("list", Value::array().append(1).append("two").append(Value::dictionary()));
    return root;
}

// Reads in binary mode, so that no line ending is translated and two results can be compared byte
// for byte. A file that cannot be opened gives an empty string.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// GoogleTest makes a new fixture for each parameter, so the two formats do not share a host.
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
    // The eight-byte signature that opens a binary list.
    EXPECT_EQ(std::string(binary.begin(), binary.begin() + 8), "bplist00");
    EXPECT_EQ(PropertyList::parse(xml.data(), xml.size()),
              PropertyList::parse(binary.data(), binary.size()));
}

// No writer takes part here, so a mistake made alike in writing and reading cannot cancel itself
// out.
TEST(PropertyList, ReadsAHandWrittenXmlFixture) {
    testsupport::TestHost host;
    auto value = PropertyList::readFile(testsupport::TestHost::fixture("plist/progress.plist"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ((*value)["shell"]["Count"].intValue(), 340);
    EXPECT_EQ((*value)["pack2Unlocked"]["Shells"].intValue(), 2800);
    EXPECT_EQ((*value)["level3"].intValue(), -1);
}

struct BadPropertyList {
    const char* fixture;
};

class UnreadablePropertyLists : public ::testing::TestWithParam<BadPropertyList> {};

// The log must hold one line in total, and that line must name the file, so that a player's log
// shows which file was given up.
TEST_P(UnreadablePropertyLists, ReadAsNoValueWithOneLogLine) {
    testsupport::TestHost host;
    platform::Log::Capture log;
    fs::path path = testsupport::TestHost::fixture(GetParam().fixture);
    // A missing file also reads as no value, so this tells a misplaced fixture from a damaged one.
    ASSERT_TRUE(fs::exists(path));
    EXPECT_FALSE(PropertyList::readFile(path).has_value());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.count(path.filename().string()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UnreadablePropertyLists,
                         ::testing::Values(BadPropertyList{"plist/truncated.plist"},
                                           BadPropertyList{"plist/foreign.json"},
                                           BadPropertyList{"plist/empty.plist"},
                                           BadPropertyList{"plist/truncated-binary.plist"}));

// Absence is an ordinary state, unlike damage, and so stays out of the log.
TEST(PropertyList, AMissingFileIsNoValueAndNoLogLine) {
    testsupport::TestHost host;
    platform::Log::Capture log;
    EXPECT_FALSE(PropertyList::readFile(host.home() / "absent.plist").has_value());
    EXPECT_TRUE(log.lines().empty());
}

// Has the shape of std::rename and fails as it does across file systems, with -1 and errno set.
int failingRename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

TEST(PropertyList, AWriteWhoseRenameFailsLeavesTheOldFileWhole) {
    testsupport::TestHost host;
    fs::path file = host.home() / "Tottermere.plist";
    ASSERT_TRUE(PropertyList::writeFile(file, Value::dictionary().set("shell", 10)));
    std::string before = slurp(file);

    // The replacement is shared by all of PropertyList, not tied to one file or host. It has to be
    // taken out again before the test ends: an ASSERT that returned between the two calls would
    // leave later tests with failing writes.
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
    // The one entry is Tottermere.plist itself; a leftover temporary file would make it two.
    EXPECT_EQ(entries, 1u);
}

TEST(PropertyList, AWriteIntoAMissingFolderFailsAndSaysSo) {
    testsupport::TestHost host;
    platform::Log::Capture log;
    // Neither "no" nor "such" exists, and writeFile is expected to fail instead of creating them.
    EXPECT_FALSE(PropertyList::writeFile(host.home() / "no" / "such" / "x.plist", Value(1)));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(PropertyList, DatesBeyondWhatTheFormatKeepsAreWrittenAtItsEnds) {
    struct Case {
        double stored;
        double read;
    };
    // The ends are those of a signed 32-bit count of seconds: -3e9 lies below -2^31 and is written
    // as -2147483648, while 1e300 becomes 2147483647. NaN compares false with both ends, so it
    // needs a rule of its own and is written as 0.
    const Case cases[] = {
        {794134800.0, 794134800.0}, {-3e9, -2147483648.0},
        {1e300, 2147483647.0},      {-std::numeric_limits<double>::infinity(), -2147483648.0},
        {std::nan(""), 0.0},
    };
    for (const auto& c : cases)
        for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
            auto bytes = PropertyList::serialize(Value(Value::Date{c.stored}), format);
            auto back = PropertyList::parse(bytes.data(), bytes.size());
            // Both the list and the date in it must be present before the next line dereferences
            // them.
            ASSERT_TRUE(back && back->dateValue()) << c.stored;
            EXPECT_DOUBLE_EQ(back->dateValue()->absoluteTime, c.read) << c.stored;
        }
}

} // namespace

namespace {

// Damaged files can hold text that is not UTF-8; whatever was read must write a file that
// reads back, with each stray byte replaced by U+FFFD and good characters kept.
TEST(PropertyList, MalformedTextIsWrittenReadablyInEitherFormat) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string text;
        std::string written;
    };
    // A hex escape takes in as many hex digits as follow it, so the letter after one must not be
    // 0-9 or a-f: "\xD0urrent" works because 'u' is no hex digit.
    const Case cases[] = {
        {"a stray lead byte", "\xD0urrent", replacement + "urrent"},
        {"a lone continuation byte", "uir\x80placement", "uir" + replacement + "placement"},
        {"an overlong slash", "a\xC0\xAF", "a" + replacement + replacement},
        {"a surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"cut short", "fish\xE2\x80", "fish" + replacement + replacement},
        {"good text", "jar \xE2\x80\x94 \xF0\x9F\x90\x9F", "jar \xE2\x80\x94 \xF0\x9F\x90\x9F"},
    };
    for (auto format : {PropertyListFormat::Binary, PropertyListFormat::Xml}) {
        for (const auto& c : cases) {
            // The bad text goes into the Value directly, with no parser to repair it first, and
            // serves as both key and string so that both are covered.
            Value value = Value::dictionary().set(c.text, c.text);
            auto bytes = PropertyList::serialize(value, format);
            auto back = PropertyList::parse(bytes.data(), bytes.size());
            ASSERT_TRUE(back.has_value()) << c.what;
            EXPECT_EQ(*back, Value::dictionary().set(c.written, c.written)) << c.what;
        }
    }
}

} // namespace

namespace {

Value nestedArrays(int depth) {
    Value value(true);
    for (int i = 0; i < depth; ++i) {
        Value::Array holder; // not an initializer list, which would copy the whole tree
        // Moving hands over the existing tree instead of duplicating it, so each level costs the
        // same however deep the tree already is.
        holder.push_back(std::move(value));
        value = Value(std::move(holder));
    }
    return value;
}

// Frames a binary list around objects that `body` appends: signature, objects, offset table,
// trailer. `body` must write exactly `objects` objects of five bytes, since the offsets are
// computed and not measured; object 2, for example, is taken to start at 8 + 2 * 5 = 18.
std::string binaryList(std::uint64_t objects, const std::function<void(std::string&)>& body) {
    std::string out = "bplist00";
    body(out);
    // Writes the number big-endian, highest byte first, as the format requires: 18 in four bytes
    // is 00 00 00 12.
    auto put = [&](std::uint64_t value, int width) {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            out += static_cast<char>((value >> shift) & 0xff);
    };
    // Taken before the offsets are appended, as the trailer must say where the table starts.
    std::uint64_t table = out.size();
    // Each object of these lists is 5 bytes long, laid out one after another.
    for (std::uint64_t i = 0; i < objects; ++i)
        put(8 + i * 5, 4);
    // The trailer is 32 bytes: these six zeros, two size bytes, then three eight-byte numbers.
    out += std::string(6, '\0');
    out += static_cast<char>(4); // offset size
    out += static_cast<char>(4); // reference size
    put(objects, 8);
    put(0, 8); // top object
    put(table, 8);
    return out;
}

// Nesting is checked before parsing: the parser recurses once per level and would overflow
// the stack on a damaged or hostile file.
TEST(PropertyList, ListsNestedDeeperThanTheLimitReadAsNothing) {
    for (auto format : {PropertyListFormat::Binary, PropertyListFormat::Xml}) {
        auto fits = PropertyList::serialize(
            nestedArrays(platform::PropertyListLimits::kMaxDepth - 1), format);
        EXPECT_TRUE(PropertyList::parse(fits.data(), fits.size()).has_value());
        auto deep = PropertyList::serialize(
            nestedArrays(platform::PropertyListLimits::kMaxDepth + 1), format);
        EXPECT_FALSE(PropertyList::parse(deep.data(), deep.size()).has_value());
    }

    // Far deeper than the limit, and built as text and bytes directly so that no Value of this
    // depth ever exists.
    const int levels = 200000;
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < levels; ++i)
        xml += "<array>";
    xml += "<true/>";
    for (int i = 0; i < levels; ++i)
        xml += "</array>";
    xml += "</plist>";
    EXPECT_FALSE(PropertyList::parse(xml.data(), xml.size()).has_value());

    // Object i is a one-element array holding object i + 1.
    std::string chain = binaryList(levels, [&](std::string& out) {
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(levels); ++i) {
            // 0xA1 is an array of one element; with its four-byte reference it makes the five
            // bytes that binaryList counts on.
            out += static_cast<char>(0xA1);
            // The last array has no successor and refers to itself, which keeps all references
            // inside the table. Object 199999 therefore holds object 199999.
            std::uint32_t next = i + 1 < static_cast<std::uint32_t>(levels) ? i + 1 : i;
            for (int shift = 24; shift >= 0; shift -= 8)
                out += static_cast<char>((next >> shift) & 0xff);
        }
    });
    EXPECT_FALSE(PropertyList::parse(chain.data(), chain.size()).has_value());

    // A single array whose reference is 0, itself. The length 5 is spelled out because the literal
    // contains NULs.
    std::string cycle =
        binaryList(1, [](std::string& out) { out += std::string("\xA1\0\0\0\0", 5); });
    EXPECT_FALSE(PropertyList::parse(cycle.data(), cycle.size()).has_value());
}

// Every array holds the next one twice, so `levels` objects expand to 2^(levels + 1) - 1
// values when parsed.
std::string doublingList(int levels) {
    std::string list = "bplist00";
    auto put = [&](std::uint64_t value, int width) {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            list += static_cast<char>((value >> shift) & 0xff);
    };
    std::vector<std::uint64_t> offsets;
    for (int i = 0; i < levels; ++i) {
        offsets.push_back(list.size());
        list += static_cast<char>(0xA2);
        // References are one byte wide, so `levels` may not go above 255.
        put(static_cast<std::uint64_t>(i + 1), 1);
        put(static_cast<std::uint64_t>(i + 1), 1);
    }
    // The shared leaf, at index `levels`, comes last so that the final array's i + 1 lands on it.
    offsets.push_back(list.size());
    list += static_cast<char>(0x09); // true
    std::uint64_t table = list.size();
    // Arrays take three bytes, so object i starts at 8 + 3 * i. With 60 levels the leaf is at 188,
    // well within a two-byte offset.
    for (auto offset : offsets)
        put(offset, 2);
    list += std::string(6, '\0');
    list += static_cast<char>(2); // offset size
    list += static_cast<char>(1); // reference size
    // One more than `levels`, because the leaf counts as an object too.
    put(offsets.size(), 8);
    put(0, 8);
    put(table, 8);
    return list;
}

TEST(PropertyList, SharedObjectsCountOncePerReference) {
    auto small = doublingList(10); // 2047 values
    auto parsed = PropertyList::parse(small.data(), small.size());
    ASSERT_TRUE(parsed.has_value());
    // Three steps down is object 3, still an array of two.
    EXPECT_EQ((*parsed)[0][1][0].count(), 2u);
    // Ten steps reach the leaf, object 10, whichever branch is taken at each array.
    EXPECT_EQ((*parsed)[1][1][1][1][1][1][1][1][1][0], Value(true));
    // 2^61 values from a few hundred bytes: refused at once instead of parsed for ever.
    auto bomb = doublingList(60);
    EXPECT_FALSE(PropertyList::parse(bomb.data(), bomb.size()).has_value());
}

} // namespace
