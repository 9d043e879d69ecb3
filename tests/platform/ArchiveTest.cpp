/*
 * Checks that an archived object survives encoding and decoding, and that bytes of another kind
 * give an empty result instead of a wrong object. Decoding names the class it expects, so the
 * tests vary both the bytes and that name. A foreign class fails the decode of a single object,
 * while in a list it empties only its own slot.
 */
#include "platform/foundation/Archive.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

using platform::Archive;
using platform::Value;

namespace {

Archive achievement(int id) {
    Archive a("AchievementData");
    // The fields cover an integer, a string, a real and a boolean; 0.5 has an exact binary form.
    a.set("ID", id).set("Title", "Slider").set("Progress", 0.5).set("Lock", false);
    return a;
}

TEST(Archive, AnObjectRoundTripsWithItsClassAndFields) {
    auto data = achievement(3).encode();
    auto back = Archive::decode(data, "AchievementData");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->className(), "AchievementData");
    EXPECT_EQ(back->get("ID").intValue(), 3);
    EXPECT_EQ(back->get("Title").stringValue(), "Slider");
    EXPECT_DOUBLE_EQ(back->get("Progress").realValue(), 0.5);
    // Comparing the whole field set also covers "Lock", and would show a field added on the way.
    EXPECT_EQ(back->allFields(), achievement(3).allFields());
}

struct Blob {
    const char* what;
    Value::Data data;
};

class ForeignBlobs : public ::testing::TestWithParam<Blob> {};

TEST_P(ForeignBlobs, DecodeToNothing) {
    EXPECT_FALSE(Archive::decode(GetParam().data, "AchievementData").has_value())
        << GetParam().what;
    // The same bytes go through the list decoder, which has to turn down the input as a whole, not
    // answer an empty list.
    EXPECT_FALSE(Archive::decodeList(GetParam().data, "AchievementData").has_value())
        << GetParam().what;
}

Value::Data truncated(Value::Data d) {
    d.resize(d.size() / 2);
    return d;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForeignBlobs,
    ::testing::Values(Blob{"empty", {}}, Blob{"text", {'h', 'e', 'l', 'l', 'o'}},
                      Blob{"another class", Archive("OvDataStore").set("ID", 1).encode()},
                      Blob{"a plain property list",
                           platform::PropertyList::serialize(Value::dictionary().set("ID", 1),
                                                             platform::PropertyListFormat::Binary)},
                      Blob{"truncated archive", truncated(achievement(1).encode())}));

TEST(Archive, AnotherClassDecodesToNothing) {
    EXPECT_FALSE(Archive::decode(achievement(1).encode(), "OvDataStore").has_value());
}

TEST(Archive, AListKeepsPositionsAndMarksForeignEntries) {
    std::vector<Archive> list{achievement(0), Archive("SomethingElse"), achievement(2)};
    auto back = Archive::decodeList(Archive::encodeList(list), "AchievementData");
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 3u);
    EXPECT_EQ((*back)[0]->get("ID").intValue(), 0);
    // The foreign entry keeps its slot, so ID 2 is still found at index 2 and not moved up to 1.
    EXPECT_FALSE((*back)[1].has_value());
    EXPECT_EQ((*back)[2]->get("ID").intValue(), 2);
}

TEST(Archive, ObjectsNestThroughValues) {
    Archive outer("OvPostManager");
    // The inner object goes in as a value, not as encoded bytes, so one encode of the outer object
    // carries both.
    outer.set("queue", Value::array().append(achievement(7).toValue()));
    auto back = Archive::decode(outer.encode(), "OvPostManager");
    ASSERT_TRUE(back.has_value());
    auto inner = Archive::fromValue(back->get("queue")[0], "AchievementData");
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(inner->get("ID").intValue(), 7);
}

} // namespace
