/*
 * Checks that JSON text is parsed into Value trees and written back, and what each direction does
 * at its limits. Parsing gives an optional that is empty on any of the faults tried here, so the
 * tests assert it holds a value before reading it. Writing always yields text, with substitutes
 * for values JSON cannot express.
 */
#include "platform/foundation/Json.h"

#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using platform::Json;
using platform::Value;

namespace {

TEST(Json, ParsesEveryKindIntoValues) {
    auto parsed = Json::parse(R"({"b": true, "i": -7, "r": 2.5, "s": "fish", "n": null,
                                  "a": [1, "two", null], "o": {"k": {}}})");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ((*parsed)["b"], Value(true));
    EXPECT_EQ((*parsed)["i"], Value(-7));
    EXPECT_EQ((*parsed)["r"], Value(2.5));
    EXPECT_EQ((*parsed)["s"], Value("fish"));
    EXPECT_TRUE(parsed->contains("n"));
    EXPECT_TRUE((*parsed)["n"].isNone());
    ASSERT_EQ((*parsed)["a"].count(), 3u);
    EXPECT_TRUE((*parsed)["a"][2].isNone());
    EXPECT_TRUE((*parsed)["o"]["k"].isDictionary());
}

// The first number is 2^64 - 1, beyond a signed 64-bit integer; the second is 2^63 - 1, the
// largest that still fits and must stay exact.
TEST(Json, AnIntegerBeyondSixtyFourBitsBecomesAReal) {
    auto parsed = Json::parse("[18446744073709551615, 9223372036854775807]");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ((*parsed)[0].type(), Value::Type::Real);
    EXPECT_EQ((*parsed)[1], Value(std::numeric_limits<long long>::max()));
}

TEST(Json, RefusesWhatIsNotOneWholeJsonValue) {
    // One level past kMaxDepth is refused and kMaxDepth itself is accepted.
    const std::string deep =
        std::string(Json::kMaxDepth + 1, '[') + std::string(Json::kMaxDepth + 1, ']');
    const std::string deepest =
        std::string(Json::kMaxDepth, '[') + std::string(Json::kMaxDepth, ']');
    struct Case {
        const char* what;
        std::string text;
    };
    const Case refused[] = {{"empty", ""},
                            {"syntax", "{\"a\": }"},
                            {"trailing bytes", "{} {}"},
                            {"invalid UTF-8", "\"\xff\xfe\""},
                            {"unterminated", "[1, 2"},
                            {"number overflow", "1e999"},
                            {"too deep", deep}};
    for (const auto& c : refused)
        EXPECT_FALSE(Json::parse(c.text).has_value()) << c.what;
    EXPECT_TRUE(Json::parse(deepest).has_value());
    // The escaped quote must not end the string, or the brackets after it would be taken for
    // arrays.
    EXPECT_TRUE(Json::parse("[\"[[[[[[\\\"[[[[\"]").has_value()) << "brackets inside strings";
}

TEST(Json, WritesValuesThatHaveNoJsonFormAsDocumented) {
    // A date is written as Unix seconds, so 5 comes back as 5.0. Data becomes base64, NaN becomes
    // null, and the invalid byte 0xff becomes U+FFFD. Keys come out sorted, whatever order they
    // were set in.
    Value value = Value::dictionary()
                      .set("date", Value::Date{platform::Clock::absoluteFromUnix(5)})
                      .set("data", Value::Data{'f', 'i', 's', 'h'})
                      .set("nan", std::nan(""))
                      .set("none", Value())
                      .set("bad", std::string("a\xff"));
    EXPECT_EQ(Json::serialize(value),
              "{\"bad\":\"a\xEF\xBF\xBD\",\"data\":\"ZmlzaA==\",\"date\":5.0,\"nan\":null,"
              "\"none\":null}");
}

TEST(Json, RoundTripsWhatItParses) {
    // The text has sorted keys and no spaces, the form serialize writes, so it can be compared
    // byte for byte.
    const std::string text = R"({"a":[1,2.5,"x",null,true,{"b":{}}],"c":-3})";
    auto parsed = Json::parse(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(Json::serialize(*parsed), text);
}

} // namespace
