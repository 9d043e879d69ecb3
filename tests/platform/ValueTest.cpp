/*
 * Checks how a dynamically typed value answers when it is read as a number or string, by key or by
 * position. Reads do not fail: a missing or mistyped entry, or a NaN read as an integer, gives the
 * caller's fallback, and numbers out of range are clamped. The last test covers changes to
 * dictionaries and deep equality.
 */
#include "platform/foundation/Value.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using platform::Value;

namespace {

// In rows where the value should be read, `fallback` differs from `expected`, so falling back by
// mistake cannot pass. In the other rows the two are equal.
struct IntegerRead {
    const char* what;
    Value value;
    std::int64_t fallback;
    std::int64_t expected;
};

class ValueIntegerReads : public ::testing::TestWithParam<IntegerRead> {};

TEST_P(ValueIntegerReads, ReadsOrFallsBack) {
    const auto& c = GetParam();
    EXPECT_EQ(c.value.integerValue(c.fallback), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValueIntegerReads,
    ::testing::Values(IntegerRead{"integer", Value(42), -1, 42},
                      IntegerRead{"negative", Value(-1), 7, -1},
                      IntegerRead{"real truncates toward zero", Value(-2.75), 0, -2},
                      IntegerRead{"bool", Value(true), 0, 1},
                      IntegerRead{"string is mistyped", Value("12"), 5, 5},
                      IntegerRead{"none is missing", Value(), 9, 9},
                      IntegerRead{"dictionary is mistyped", Value::dictionary(), 3, 3},
                      IntegerRead{"NaN has no integer", Value(std::nan("")), 4, 4}));

TEST(Value, MissingAndMistypedEntriesReadAsTheDefault) {
    Value record = Value::dictionary();
    record.set("Count", 3).set("Name", "shell").set("Ratio", 0.5);
    EXPECT_EQ(record["Count"].intValue(-1), 3);
    EXPECT_EQ(record["Missing"].intValue(-1), -1);
    EXPECT_EQ(record["Name"].intValue(-1), -1);
    EXPECT_EQ(record["Count"].stringValue("none"), "none");
    EXPECT_DOUBLE_EQ(record["Ratio"].realValue(), 0.5);
    // A subscript that finds nothing gives a none value, even on an integer, so lookups can be
    // chained without a check at each step.
    EXPECT_TRUE(record["Count"]["nested"].isNone());
    EXPECT_TRUE(record[std::size_t{3}].isNone());
}

TEST(Value, IntValueClampsToThe32BitRangeInsteadOfWrapping) {
    struct Case {
        const char* what;
        Value value;
        std::int32_t expected;
    };
    // Keeping just the low 32 bits would give 5 for 2^32 + 5, -1 for 2^32 - 1 and 0 for -2^40. The
    // lower limit is spelled -2147483647 - 1 because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"2^32 + 5", Value(static_cast<long long>(0x100000005LL)), 2147483647},
        {"2^32 - 1", Value(static_cast<long long>(0xFFFFFFFFLL)), 2147483647},
        {"2^31", Value(static_cast<long long>(1LL << 31)), 2147483647},
        {"2^31 - 1", Value(2147483647), 2147483647},
        {"-2^31", Value(static_cast<long long>(-(1LL << 31))), -2147483647 - 1},
        {"-2^40", Value(static_cast<long long>(-(1LL << 40))), -2147483647 - 1},
        {"real 1e300", Value(1e300), 2147483647},
        {"real -inf", Value(-std::numeric_limits<double>::infinity()), -2147483647 - 1},
        {"real 3e9 - 0.5", Value(3e9 - 0.5), 2147483647},
        {"real -12.9 truncates", Value(-12.9), -12},
        {"NaN reads the fallback", Value(std::nan("")), -7},
        {"string reads the fallback", Value("5"), -7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.intValue(-7), c.expected) << c.what;
}

TEST(Value, SetTurnsANonDictionaryIntoOneAndEqualityIsDeep) {
    Value v(12);
    // The integer 12 is dropped and `v` becomes a dictionary with one key. It must equal `w`,
    // whose array is built by appending.
    v.set("a", Value::Array{Value(1), Value("two")});
    Value w = Value::dictionary();
    w.set("a", Value::array().append(1).append("two"));
    EXPECT_EQ(v, w);
    w.set("a", Value::array().append(1));
    EXPECT_FALSE(v == w);
    EXPECT_TRUE(v.erase("a"));
    EXPECT_FALSE(v.erase("a"));
    EXPECT_EQ(v.count(), 0u);
}

} // namespace
