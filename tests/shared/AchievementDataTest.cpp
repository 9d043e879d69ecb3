/*
 * Checks how an achievement record is packed into a binary archive and unpacked again. The sample
 * record goes through encodeWithCoder, and the bytes are then read back either by initWithCoder,
 * which gives a whole record or nothing, or by the generic Archive, to look at keys and types.
 */
#include "shared/AchievementData.h"

#include "platform/foundation/Archive.h"

#include <gtest/gtest.h>

namespace {

// The values are all nonzero, true or non-empty, so a field lost on the way and left at zero would
// show in the comparison.
AchievementData sample() {
    AchievementData record;
    record.ID = 20;
    record.nxtUnlockLvlID = -1;
    record.minLvlID = 6;
    record.completeStatus = 41000;
    record.needStatus = 90000;
    record.lockFlag = true;
    record.title = "Golden Goose";
    record.description = "Get 90000 Bonus Points";
    record.postDescription = " 90000 Bonus Points";
    record.GCID = "com.example.tottermere.gg";
    return record;
}

TEST(AchievementData, AnArchiveRoundTripsEveryField) {
    auto blob = sample().encodeWithCoder();
    auto back = AchievementData::initWithCoder(blob);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, sample());
}

TEST(AchievementData, TheArchiveCarriesTheTenKeysWithTheirTypes) {
    auto archive = platform::Archive::decode(sample().encodeWithCoder(), "AchievementData");
    ASSERT_TRUE(archive.has_value());
    for (const char* key : {"ID", "nxtUnlockLvlID", "minLvlID", "completeStatus", "needStatus"})
        EXPECT_EQ(archive->get(key).type(), platform::Value::Type::Integer) << key;
    // lockFlag is stored under the shorter key "lock".
    EXPECT_EQ(archive->get("lock").type(), platform::Value::Type::Bool);
    for (const char* key : {"title", "description", "postDescription", "GCID"})
        EXPECT_EQ(archive->get(key).type(), platform::Value::Type::String) << key;
    // Five integers, one flag and four strings make ten; an eleventh key would fail here.
    EXPECT_EQ(archive->allFields().count(), 10u);
}

TEST(AchievementData, BlobsThatAreNotWholeRecordsDoNotDecode) {
    platform::Archive otherClass("SomethingElse");
    otherClass.set("ID", 3);
    platform::Archive missingTitle("AchievementData");
    missingTitle.set("ID", 3).set("nxtUnlockLvlID", -1).set("minLvlID", 1);
    platform::Archive wrongType("AchievementData");
    auto full = platform::Archive::decode(sample().encodeWithCoder(), "AchievementData");
    wrongType = *full;
    // The archive is complete and only ID turns from integer to string, so nothing but the type
    // can be the reason for the refusal.
    wrongType.set("ID", "twenty");

    const platform::Value::Data blobs[] = {
        otherClass.encode(), missingTitle.encode(), wrongType.encode(), {1, 2, 3}, {}};
    for (const auto& blob : blobs)
        EXPECT_FALSE(AchievementData::initWithCoder(blob).has_value());
}

} // namespace
