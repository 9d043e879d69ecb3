/*
 * Converts an achievement record to a keyed archive and back. Both directions use the same class
 * name and key strings, so changing one of them makes blobs that are already stored fail to
 * decode. Decoding is all or nothing: every field is read and checked before a record is filled.
 */
#include "shared/AchievementData.h"

#include "platform/foundation/Archive.h"

namespace {
constexpr const char* kClassName = "AchievementData";

// Gives nothing for a value of another type instead of converting it, so a bad field is not
// mistaken for a real 0, which is a valid `ID` or `minLvlID`.
std::optional<std::int32_t> integerField(const platform::Archive& archive, const char* key) {
    const auto& value = archive.get(key);
    if (value.type() != platform::Value::Type::Integer)
        return std::nullopt;
    return value.intValue();
}

std::optional<std::string> stringField(const platform::Archive& archive, const char* key) {
    const auto& value = archive.get(key);
    if (!value.isString())
        return std::nullopt;
    return value.stringValue();
}
} // namespace

platform::Value::Data AchievementData::encodeWithCoder() const {
    platform::Archive archive(kClassName);
    archive.set("ID", ID)
        .set("nxtUnlockLvlID", nxtUnlockLvlID)
        .set("minLvlID", minLvlID)
        .set("completeStatus", completeStatus)
        .set("needStatus", needStatus)
        .set("lock", lockFlag)
        .set("title", title)
        .set("description", description)
        .set("postDescription", postDescription)
        .set("GCID", GCID);
    return archive.encode();
}

std::optional<AchievementData> AchievementData::initWithCoder(const platform::Value::Data& data) {
    auto archive = platform::Archive::decode(data, kClassName);
    if (!archive)
        return std::nullopt;
    auto id = integerField(*archive, "ID");
    auto next = integerField(*archive, "nxtUnlockLvlID");
    auto minLevel = integerField(*archive, "minLvlID");
    auto status = integerField(*archive, "completeStatus");
    auto need = integerField(*archive, "needStatus");
    // The lock is tested with `isNumber` and read through `boolValue`, a looser check than the
    // exact type asked of the integer fields.
    const auto& lock = archive->get("lock");
    auto title = stringField(*archive, "title");
    auto description = stringField(*archive, "description");
    auto postDescription = stringField(*archive, "postDescription");
    auto gcid = stringField(*archive, "GCID");
    // One failed field rejects the whole blob, so callers never get a record that mixes stored
    // values with defaults. The dereferences and moves below rely on this check.
    if (!id || !next || !minLevel || !status || !need || !lock.isNumber() || !title ||
        !description || !postDescription || !gcid)
        return std::nullopt;
    AchievementData record;
    record.ID = *id;
    record.nxtUnlockLvlID = *next;
    record.minLvlID = *minLevel;
    record.completeStatus = *status;
    record.needStatus = *need;
    record.lockFlag = lock.boolValue();
    record.title = std::move(*title);
    record.description = std::move(*description);
    record.postDescription = std::move(*postDescription);
    record.GCID = std::move(*gcid);
    return record;
}
