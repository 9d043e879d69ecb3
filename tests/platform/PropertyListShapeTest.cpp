/*
 * Feeds the property-list reader input of extreme or broken shape: nesting around the limit of 64,
 * binary object graphs with loops or heavy sharing, damaged binary lists, a file at and over its
 * size cap, malformed UTF-8 and NUL characters. The parse helpers hand text or built bytes to the
 * reader, and a refusal comes back as an empty optional with a reason in the caller's string.
 * Several tests look for fragments of that reason, so rewording a message in the reader can fail
 * them. Accepted values are compared with trees built in memory, and some are serialized and
 * parsed again in both formats.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListLimits.h"
#include "support/BinaryListBuilder.h"
#include "support/TestHost.h"

#include <fstream>
#include <gtest/gtest.h>

using platform::PropertyList;
using platform::PropertyListFormat;
using platform::PropertyListLimits;
using platform::Value;
using testsupport::BinaryListBuilder;
namespace fs = std::filesystem;

namespace {

// Passes the length along with the pointer, so a NUL inside the text reaches the parser instead of
// ending the input early.
std::optional<Value> parse(const std::string& text, std::string* why = nullptr) {
    return PropertyList::parse(text.data(), text.size(), why);
}

std::optional<Value> parse(const BinaryListBuilder::Bytes& bytes, std::string* why = nullptr) {
    return PropertyList::parse(bytes.data(), bytes.size(), why);
}

// Arrays nested `depth` deep around 7, as a value.
Value nested(int depth) {
    Value value(7);
    // Wraps from the inside out: depth 2 gives [[7]]. The braces copy the tree built so far at
    // each level, so the cost grows with the square of the depth; callers here go no deeper than
    // 64.
    for (int i = 0; i < depth; ++i)
        value = Value(Value::Array{value});
    return value;
}

// ---------------------------------------------------------------------------------------
// Depth

TEST(PropertyListShape, HundredThousandLevelsAreRefusedInBothFormats) {
    std::string why;
    EXPECT_FALSE(parse(testsupport::nestedXmlArrays(100000), &why).has_value());
    EXPECT_NE(why.find("deeper than 64"), std::string::npos) << why;

    auto binary = BinaryListBuilder::nestedArrays(100000);
    EXPECT_GT(binary.size(), 850u * 1024) << "the size of the file that hung the launch";
    // Cleared so that the XML refusal's message cannot satisfy the check on the binary one.
    why.clear();
    EXPECT_FALSE(parse(binary, &why).has_value());
    EXPECT_NE(why.find("deeper than 64"), std::string::npos) << why;
}

struct DepthCase {
    int depth;
    bool accepted;
};

class PropertyListDepth : public ::testing::TestWithParam<DepthCase> {};

// Both formats must agree on where the limit lies, so one table drives both. The builders put the
// integer 7 at the centre, which is what lets their output be compared with nested().
TEST_P(PropertyListDepth, SixtyFourLevelsPassAndOneMoreDoesNot) {
    const auto& c = GetParam();
    auto xml = parse(testsupport::nestedXmlArrays(c.depth));
    auto binary = parse(BinaryListBuilder::nestedArrays(c.depth));
    EXPECT_EQ(xml.has_value(), c.accepted);
    EXPECT_EQ(binary.has_value(), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(*xml, nested(c.depth));
        EXPECT_EQ(*binary, nested(c.depth));
        // What we write at the limit we read back.
        for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
            auto bytes = PropertyList::serialize(nested(c.depth), format);
            EXPECT_EQ(PropertyList::parse(bytes.data(), bytes.size()), nested(c.depth));
        }
    }
}

// The table brackets the limit at 63, 64 and 65. The depth becomes the test's name, and GoogleTest
// needs those names to be unique, so a depth may appear once.
INSTANTIATE_TEST_SUITE_P(Levels, PropertyListDepth,
                         ::testing::Values(DepthCase{1, true}, DepthCase{63, true},
                                           DepthCase{64, true}, DepthCase{65, false},
                                           DepthCase{1000, false}),
                         [](const auto& info) { return std::to_string(info.param.depth); });

TEST(PropertyListShape, CommentsAndCharacterDataDoNotCountAsLevels) {
    std::string opens, closes;
    // A hundred is well past the limit of 64, so counting tags inside the comments or the CDATA
    // section would get the text refused. The real nesting is one dictionary.
    for (int i = 0; i < 100; ++i) {
        opens += "<array>";
        closes += "</array>";
    }
    std::string text = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><!-- " + opens +
                       " --><dict><key>note</key><string><![CDATA[" + opens +
                       "]]></string><key>n</key><integer>3</integer></dict>" + "<!--" + closes +
                       "--></plist>";
    // An empty string means that no problem was found; any other result describes one.
    EXPECT_EQ(PropertyListLimits::xmlProblem(text), "");
    auto value = parse(text);
    ASSERT_TRUE(value.has_value());
    // The key n comes after the CDATA section, so finding it shows that scanning resumed at the
    // right place.
    EXPECT_EQ((*value)["n"].intValue(), 3);

    // A declaration's internal subset may hold '>' in brackets and quotes.
    EXPECT_EQ(PropertyListLimits::xmlProblem("<!DOCTYPE plist [<!ENTITY x \"a>b\">]><plist>" +
                                             opens.substr(0, 7 * 60) + closes.substr(0, 8 * 60) +
                                             "</plist>"),
              "");
    // A comment or a quoted attribute that never ends must be reported as a problem, not taken as
    // the end of the input.
    EXPECT_NE(PropertyListLimits::xmlProblem("<plist><!-- never closed"), "");
    EXPECT_NE(PropertyListLimits::xmlProblem("<plist><array attr=\"never closed></plist>"), "");
}

// ---------------------------------------------------------------------------------------
// The object graph of a binary list

TEST(PropertyListShape, ABinaryListThatContainsItselfIsRefused) {
    BinaryListBuilder self;
    // The array is object 0 and its one reference is 0, so it holds itself.
    self.array({0});
    std::string why;
    EXPECT_FALSE(parse(self.build(0), &why).has_value());
    EXPECT_NE(why.find("cycle"), std::string::npos) << why;

    // A longer loop through a dictionary.
    BinaryListBuilder loop;
    auto key = loop.string("next");
    // Builder indices follow the order of adding: the key is 0, so this dictionary is 1 and its
    // value refers forward to array 2. Reading from the top goes 3, 1, 2 and back to 1, so the
    // loop does not include the top object and is not found by watching for the top alone.
    loop.dictionary({key}, {2}); // 1
    loop.array({1});             // 2
    loop.array({1});             // 3: the top
    why.clear();
    EXPECT_FALSE(parse(loop.build(3), &why).has_value());
    EXPECT_NE(why.find("cycle"), std::string::npos) << why;
}

TEST(PropertyListShape, SharedObjectsCountAtEveryUse) {
    // Each level holds the next one twice: 2^levels integers once the library copies them.
    auto doubling = [](int levels) {
        BinaryListBuilder list;
        for (int i = 0; i < levels; ++i)
            list.array({static_cast<std::uint64_t>(i + 1), static_cast<std::uint64_t>(i + 1)});
        // Object `levels`, the one the last array refers to twice. With 10 levels, arrays 0 to 9
        // lead to integer 10.
        list.integer(1);
        return list.build(0);
    };
    auto small = parse(doubling(10));
    ASSERT_TRUE(small.has_value());
    Value inner = *small;
    // Nine steps down from object 0 arrive at object 9, the innermost array, whose two references
    // both give the integer 1.
    for (int i = 0; i < 9; ++i) {
        // The child gets a Value of its own before inner is replaced, so the assignment does not
        // read from the tree it is overwriting.
        Value next = inner[std::size_t{1}];
        inner = std::move(next);
    }
    EXPECT_EQ(inner, Value(Value::Array{Value(1), Value(1)}));

    std::string why;
    // Just 41 objects, but 2^40 integers when expanded, so a limit on the number of stored objects
    // would not catch it.
    EXPECT_FALSE(parse(doubling(40), &why).has_value());
    EXPECT_NE(why.find("more than 262144"), std::string::npos) << why;
}

TEST(PropertyListShape, ALargeListOurWriterMakesReadsBack) {
    // Over 64 KB the writer's offsets take three bytes.
    Value strings = Value::array();
    // The letters repeat after 26 strings, but the number at the end keeps all of them distinct:
    // strings 0 and 26 are both runs of 'a', ending in 0 and 26.
    for (int i = 0; i < 100; ++i)
        strings.append(std::string(1000, static_cast<char>('a' + i % 26)) + std::to_string(i));
    for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
        auto bytes = PropertyList::serialize(strings, format);
        ASSERT_GT(bytes.size(), 100000u);
        std::string why;
        EXPECT_EQ(PropertyList::parse(bytes.data(), bytes.size(), &why), strings) << why;
    }
}

TEST(PropertyListShape, DamagedBinaryListsAreRefused) {
    struct Case {
        const char* name;
        BinaryListBuilder::Bytes bytes;
    };
    std::vector<Case> cases;
    {
        BinaryListBuilder list;
        // Object 0 is the only one in the list, so reference 5 points at nothing.
        list.array({5});
        cases.push_back({"reference past the last object", list.build(0)});
    }
    {
        BinaryListBuilder list;
        // 0x5F is an ASCII string whose length follows as an integer, and 0x13 announces eight
        // big-endian bytes. They read 0x10000000, or 268435456 characters, while one is stored.
        list.raw({0x5F, 0x13, 0, 0, 0, 0, 0x10, 0, 0, 0, 'a'});
        cases.push_back({"string longer than the data", list.build(0)});
    }
    {
        BinaryListBuilder list;
        // The count is the largest signed 64-bit number, so adding it to a position before
        // comparing with the file's size would overflow. The check has to compare with the bytes
        // that remain.
        list.raw({0xAF, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        cases.push_back({"array of 2^63 references", list.build(0)});
    }
    {
        BinaryListBuilder list;
        list.raw({0x70});
        cases.push_back({"unknown marker", list.build(0)});
    }
    {
        BinaryListBuilder list;
        // The low half of 0x53 is the length, 3, so the NUL lies inside the string and does not
        // end it.
        list.raw({0x53, 'a', 0, 'b'});
        cases.push_back({"ASCII string holding NUL", list.build(0)});
    }
    {
        BinaryListBuilder list;
        // Two big-endian UTF-16 units, 0x0061 and 0x0000. The zero byte in the first belongs to
        // the letter 'a'; the second unit is the NUL.
        list.raw({0x62, 0, 'a', 0, 0});
        cases.push_back({"UTF-16 string holding NUL", list.build(0)});
    }
    {
        BinaryListBuilder list;
        // One object serves both cases: first the trailer claims 2^30 objects, then it names
        // object 3 as the top.
        list.integer(1);
        cases.push_back({"more objects than the table holds", list.build(0, 1u << 30)});
        cases.push_back({"top object outside the table", list.build(3)});
    }
    {
        auto bytes = BinaryListBuilder::nestedArrays(3);
        // A binary list ends in a 32-byte trailer, so cutting 40 bytes removes all of it and 8
        // bytes before it.
        bytes.resize(bytes.size() - 40);
        cases.push_back({"truncated", bytes});
    }
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(parse(c.bytes, &why).has_value()) << c.name;
        // A refusal must also give a reason, whatever its wording.
        EXPECT_FALSE(why.empty()) << c.name;
    }
}

// ---------------------------------------------------------------------------------------
// File size

TEST(PropertyListShape, AFileLargerThanItsCapIsNotRead) {
    testsupport::TestHost host;
    fs::path file = host.home() / "padded.plist";
    std::string text = "<plist version=\"1.0\"><dict><key>n</key><integer>5</integer></dict>";
    std::uintmax_t cap = 4096;
    // The closing tag is 8 characters long, so the spaces bring the text to exactly 4096 bytes
    // while keeping it well formed. Size is then the one thing that can get it refused.
    text += std::string(cap - text.size() - 8, ' ') + "</plist>";
    ASSERT_EQ(text.size(), cap);
    std::ofstream(file, std::ios::binary) << text;

    auto atCap = PropertyList::readFile(file, cap);
    ASSERT_TRUE(atCap.has_value());
    EXPECT_EQ((*atCap)["n"].intValue(), 5);

    // Capturing starts after the accepted read, so the count covers the refused one alone. The cap
    // is inclusive: 4096 bytes pass a cap of 4096 and fail one of 4095.
    platform::Log::Capture log;
    EXPECT_FALSE(PropertyList::readFile(file, cap - 1).has_value());
    EXPECT_EQ(log.count("larger than 4095 bytes"), 1u);
}

// ---------------------------------------------------------------------------------------
// Text

TEST(PropertyListShape, TextThatIsNotUtf8ReadsWithReplacementCharactersAndWritesBackTheSame) {
    // `stored` goes into the file as raw bytes, and `read` is what must come out. Each malformed
    // byte becomes its own U+FFFD (EF BF BD), so the three bytes of a surrogate give three of
    // them; the last row is well formed and stays as it is.
    struct Case {
        const char* stored;
        const char* read;
    };
    const Case cases[] = {
        {"level\xC4", "level\xEF\xBF\xBD"}, // a lead byte without its follower
        {"a\xED\xA0\x80z", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},             // a surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                 // an overlong '/'
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // above U+10FFFF
        {"jar \xE2\x80\x94 fish \xF0\x9F\x90\x9F", "jar \xE2\x80\x94 fish \xF0\x9F\x90\x9F"},
    };
    for (const auto& c : cases) {
        std::string text = std::string("<plist version=\"1.0\"><dict><key>") + c.stored +
                           "</key><string>" + c.stored + "</string></dict></plist>";
        auto value = parse(text);
        ASSERT_TRUE(value.has_value()) << c.read;
        Value expected = Value::dictionary().set(c.read, c.read);
        EXPECT_EQ(*value, expected) << value->describe();
        // The repaired text must survive another round trip without further change.
        for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
            auto bytes = PropertyList::serialize(*value, format);
            EXPECT_EQ(PropertyList::parse(bytes.data(), bytes.size()), expected) << c.read;
        }
    }
}

TEST(PropertyListShape, ANulCharacterInTextIsRefused) {
    // The length is given because a constructor taking just the pointer would stop at the NUL and
    // keep "a".
    const std::string nul("a\0b", 3);
    // Besides a raw NUL and references to zero in decimal and hexadecimal, this covers 4294967296,
    // which is 2^32 and would wrap to 0 in 32 bits, and 0x110000, one past the last Unicode code
    // point. All of them get the same kind of message.
    for (const std::string& inner : {nul, std::string("a&#0;b"), std::string("a&#x000;b"),
                                     std::string("a&#4294967296;b"), std::string("&#x110000;")}) {
        std::string text = "<plist version=\"1.0\"><dict><key>k</key><string>" + inner +
                           "</string></dict></plist>";
        std::string why;
        EXPECT_FALSE(parse(text, &why).has_value()) << inner;
        EXPECT_NE(why.find("NUL"), std::string::npos) << why;
    }
    // Ordinary references still work in both bases: 65 is 'A' and 0x42 is 'B'.
    auto fine = parse(std::string("<plist version=\"1.0\"><string>a&#65;&#x42;</string></plist>"));
    ASSERT_TRUE(fine.has_value());
    EXPECT_EQ(fine->stringValue(), "aAB");
}

} // namespace
