/*
 * Keeps the achievement records as a list of encoded blobs in the user defaults, next to the
 * counters that feed them, and turns game events into progress or completion. An event method
 * works out a value, often through a stored counter, and hands it to reportValue, which compares
 * it with each record's needStatus. Below that the value is stored as progress; from there on the
 * record is completed, its follower opened, the defaults written to disk and Game Center told. A
 * record's place in the list is its ID, and the code relies on that throughout.
 * initializeAllAchievements has to store the list first: without it there are no records and
 * reports are just logged.
 */
#include "app/AchievementManager.h"

#include "app/AchievementCatalogue.h"
#include "app/AppDelegate.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileAside.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/SharedRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>

using platform::Log;
using platform::UserDefaults;
using platform::Value;

namespace {

// These names are the keys of values already saved on players' devices; under a changed name the
// old value would no longer be found.
constexpr const char* kListKey = "allachievementdata";
constexpr const char* kReplayKey = "replayCount";
constexpr const char* kSliderKey = "sliderCount";
constexpr const char* kIceBreakerKey = "icebreakerCount";
constexpr const char* kTeleportingKey = "teleportingCount";
constexpr const char* kCanonKey = "canonCount";
constexpr const char* kRetryKey = "retryCount";
constexpr const char* kRollingKey = "RollingArr";

// Clamps instead of cutting off the high bits: 3,000,000,000 becomes 2,147,483,647, where a plain
// cast would give a negative count.
std::int32_t toInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Appends `level` to the stored list under `key` and keeps each entry once, at the place
// of its first appearance.
void appendOnce(const char* key, std::int32_t level) {
    auto& defaults = UserDefaults::standard();
    Value stored = defaults.object(key);
    std::vector<std::int64_t> levels;
    // A missing value, or one that is not a list, counts as an empty list and is replaced by the
    // write below.
    if (const auto* entries = stored.arrayValue())
        for (const auto& entry : *entries)
            levels.push_back(entry.integerValue());
    levels.push_back(level);
    // With 3 and 5 stored, adding 3 gives 3, 5, 3 and then 3, 5 again, so the length of the list
    // is the number of different levels. Duplicates already in the stored list go the same way.
    std::vector<std::int64_t> seen;
    Value unique = Value::array();
    for (std::int64_t value : levels)
        if (std::find(seen.begin(), seen.end(), value) == seen.end()) {
            seen.push_back(value);
            unique.append(value);
        }
    defaults.setInBackground(key, std::move(unique));
}

// What a stored value is, for a log line: its kind, not its contents, which may be long.
const char* kindOf(const Value& value) {
    // There is no default label, so a compiler that checks switches can point out a type added
    // later.
    switch (value.type()) {
    case Value::Type::Bool:
        return "a flag";
    case Value::Type::Integer:
    case Value::Type::Real:
        return "a number";
    case Value::Type::String:
        return "text";
    case Value::Type::Data:
        return "data";
    case Value::Type::Date:
        return "a date";
    case Value::Type::Array:
        return "a list";
    case Value::Type::Dictionary:
        return "a dictionary";
    case Value::Type::None:
        break;
    }
    return "nothing";
}

// The stored record at `index` when it decodes and holds its own ID; otherwise nothing, with
// `why` saying what stands there instead ("holds ID 9", "does not decode", "a number, no
// record").
std::optional<AchievementData> decodedRecord(const Value::Array& blobs, std::size_t index,
                                             std::string& why) {
    // Null when the entry is not of the data kind; the decoder is then not called, and the reason
    // given below is the entry's kind.
    const auto* data = blobs[index].dataValue();
    auto record = data ? AchievementData::initWithCoder(*data) : std::nullopt;
    // The ID has to match the position because callers use the ID as the list index. A record
    // standing in the wrong place would receive another one's progress.
    if (record && record->ID == static_cast<std::int32_t>(index))
        return record;
    why = record ? "holds ID " + std::to_string(record->ID)
          : data ? "does not decode"
                 : std::string(kindOf(blobs[index])) + ", no record";
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The stored list

Value::Data AchievementManager::initAchievementWithID(
    std::int32_t ID, std::int32_t minLvlID, bool lock, std::int32_t completeStatus,
    std::int32_t nxtLvlUnlockID, std::int32_t needStatus, std::string title,
    std::string description, std::string postDescription, std::string GameCenterID) {
    // Stores nothing: it returns the bytes of one record in the form that the entries of the
    // stored list have.
    AchievementData record;
    record.ID = ID;
    record.minLvlID = minLvlID;
    record.lockFlag = lock;
    record.completeStatus = completeStatus;
    record.nxtUnlockLvlID = nxtLvlUnlockID;
    record.needStatus = needStatus;
    record.title = std::move(title);
    record.description = std::move(description);
    record.postDescription = std::move(postDescription);
    record.GCID = std::move(GameCenterID);
    return record.encodeWithCoder();
}

std::vector<AchievementData> AchievementManager::catalogue() {
    std::vector<AchievementData> records;
    records.reserve(kAchievementCount);
    for (const auto& entry : achievementCatalogue()) {
        AchievementData record;
        record.ID = entry.ID;
        record.minLvlID = entry.minLvlID;
        // A true lockFlag means open, despite its name: selection asks for it to be true, and
        // completing a record sets it on the next one. That is why openAtStart is copied without
        // being inverted.
        record.lockFlag = entry.openAtStart;
        record.completeStatus = 0;
        record.nxtUnlockLvlID = entry.nxtUnlockLvlID;
        record.needStatus = entry.needStatus;
        record.title = std::string(entry.title);
        record.description = std::string(entry.description);
        record.postDescription = std::string(entry.postDescription);
        record.GCID = AppDelegate::gameCenterIdentifier(entry.code);
        records.push_back(std::move(record));
    }
    return records;
}

// The stored record at `index`, or the catalogue's when it does not decode or holds
// another ID.
AchievementData AchievementManager::storedRecord(const Value::Array& blobs, std::size_t index) {
    std::string why;
    if (auto record = decodedRecord(blobs, index, why))
        return std::move(*record);
    // Records are read often, so the message carries a key with the index, and a damaged entry
    // does not fill the log at every read. The stored entry itself is left as it is here.
    Log::once("achievement-fallback:" + std::to_string(index),
              "Stored achievement " + std::to_string(index) + " " + why +
                  "; the catalogue record stands in for it");
    // The index must be below kAchievementCount; the callers check or limit it before they come
    // here.
    return catalogue()[index];
}

std::vector<AchievementData> AchievementManager::getAllAchievementsData() const {
    Value stored = UserDefaults::standard().object(kListKey);
    // Nothing stored gives an empty list, not the catalogue, so before initializeAllAchievements
    // has run every index counts as out of range.
    if (stored.isNone())
        return {};
    const auto* blobs = stored.arrayValue();
    if (!blobs) {
        Log::once("achievements-not-a-list",
                  "Stored achievements are not a list; the catalogue stands in for them");
        return catalogue();
    }
    std::vector<AchievementData> records;
    // Limits the read to records the catalogue can stand in for: 43 stored entries give 40
    // records, while 12 give 12, with the rest not filled in.
    std::size_t count = std::min<std::size_t>(blobs->size(), kAchievementCount);
    for (std::size_t index = 0; index < count; ++index)
        records.push_back(storedRecord(*blobs, index));
    if (blobs->size() > count)
        Log::once("achievements-too-many", "Stored achievements hold " +
                                               std::to_string(blobs->size()) +
                                               " records; those beyond " +
                                               std::to_string(kAchievementCount) + " are ignored");
    return records;
}

std::optional<AchievementData> AchievementManager::getAllDataForAchievement(int index) const {
    // Only the one record is decoded: the rules ask for records one at a time, often.
    Value stored = UserDefaults::standard().object(kListKey);
    const auto* blobs = stored.arrayValue();
    std::vector<AchievementData> standIns;
    // Filled just when something other than a list is stored, which yields the whole catalogue.
    // With nothing stored it stays empty, so the count is 0 and the caller gets no record.
    if (!blobs && !stored.isNone())
        standIns = getAllAchievementsData();
    std::size_t count =
        blobs ? std::min<std::size_t>(blobs->size(), kAchievementCount) : standIns.size();
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        Log::format("No achievement at index %d", index);
        return std::nullopt;
    }
    auto position = static_cast<std::size_t>(index);
    return blobs ? storedRecord(*blobs, position) : standIns[position];
}

// Encodes every record and replaces whatever stood under the key, including entries that did not
// decode.
void AchievementManager::updateAchievementData(const std::vector<AchievementData>& list) {
    Value::Array blobs;
    blobs.reserve(list.size());
    for (const auto& record : list)
        blobs.emplace_back(record.encodeWithCoder());
    auto& defaults = UserDefaults::standard();
    defaults.setInBackground(kListKey, Value(std::move(blobs)));
}

// Each index in `changed` must lie within `list`, as it is used on both lists without a check.
void AchievementManager::storeRecords(const std::vector<AchievementData>& list,
                                      const std::vector<std::size_t>& changed) {
    // The other records keep their stored bytes when the stored list is whole.
    auto& defaults = UserDefaults::standard();
    Value stored = defaults.object(kListKey);
    // Equal sizes make the indexes valid in the stored list too. If the value is missing, not a
    // list or of another length, the whole list is written instead.
    if (const auto* blobs = stored.arrayValue(); blobs && blobs->size() == list.size()) {
        Value::Array updated = *blobs;
        for (std::size_t index : changed)
            updated[index] = Value(list[index].encodeWithCoder());
        defaults.setInBackground(kListKey, Value(std::move(updated)));
        return;
    }
    updateAchievementData(list);
}

void AchievementManager::initializeAllAchievements() {
    // Stored records replace the catalogue's index by index; what cannot stand as stored
    // is replaced by the catalogue's, once a copy of the defaults file keeps it.
    std::vector<AchievementData> list = catalogue();
    auto& defaults = UserDefaults::standard();
    Value stored = defaults.object(kListKey);
    std::vector<std::string> replaced;
    if (const auto* blobs = stored.arrayValue()) {
        // Stops at the shorter of the two lists. A stored list of 38 records keeps the catalogue's
        // records at 38 and 39, and these are not reported as replaced, since nothing is lost.
        for (std::size_t index = 0; index < blobs->size() && index < list.size(); ++index) {
            std::string why;
            if (auto record = decodedRecord(*blobs, index, why))
                list[index] = std::move(*record);
            else
                replaced.push_back(std::string(kListKey) + "." + std::to_string(index) + " (" +
                                   why + ")");
        }
        // With 41 stored entries the log names entry ".40" alone; with 43 it names ".40 to .42".
        if (blobs->size() > list.size())
            replaced.push_back(std::string(kListKey) + "." + std::to_string(list.size()) +
                               (blobs->size() > list.size() + 1
                                    ? " to ." + std::to_string(blobs->size() - 1)
                                    : std::string()) +
                               " (beyond the " + std::to_string(list.size()) + " achievements)");
    } else if (!stored.isNone()) {
        replaced.push_back(std::string(kListKey) + " (" + kindOf(stored) + ", not a list)");
    }
    // No copy is made when every stored entry could be used or nothing was stored, so an ordinary
    // launch leaves no extra file.
    if (!replaced.empty()) {
        std::string what;
        for (const auto& entry : replaced)
            what += (what.empty() ? "" : ", ") + entry;
        std::error_code error;
        // The copy has to come before the update below, which replaces the entries that could not
        // be read. A failed copy is logged and the repair goes on.
        auto copy = platform::FileAside::copy(defaults.path(), "repaired", error);
        Log::write("User defaults " + defaults.path().string() + " held " + what +
                   "; a copy is kept as " + copy.string() +
                   (error ? " (failed: " + error.message() + ")" : "") +
                   "; the catalogue's records stand in");
    }
    // Runs at each call, also when nothing needed repair; on a first launch this is what creates
    // the stored list.
    updateAchievementData(list);
}

// Passing true opens the achievement and false closes it, following the meaning of lockFlag.
void AchievementManager::setLock(bool flag, int ofAchievement) {
    auto list = getAllAchievementsData();
    if (ofAchievement < 0 || static_cast<std::size_t>(ofAchievement) >= list.size()) {
        Log::format("No achievement at index %d to lock or unlock", ofAchievement);
        return;
    }
    list[static_cast<std::size_t>(ofAchievement)].lockFlag = flag;
    updateAchievementData(list);
}

void AchievementManager::setCompleteStatus(std::int32_t status, int ofAchievement) {
    // Progress is reported often (every slide, and a dozen records at every restart): only
    // the one record is decoded and encoded again, the others keep their stored bytes, and
    // a record that keeps its status is not written at all.
    auto& defaults = UserDefaults::standard();
    Value stored = defaults.object(kListKey);
    // The short way needs a stored list of exactly 40 entries and an index inside it; then the
    // index is good for both storedRecord and the copy below.
    if (const auto* blobs = stored.arrayValue();
        blobs && blobs->size() == static_cast<std::size_t>(kAchievementCount) &&
        ofAchievement >= 0 && ofAchievement < kAchievementCount) {
        auto index = static_cast<std::size_t>(ofAchievement);
        auto record = storedRecord(*blobs, index);
        // For an entry that does not decode, this compares with the catalogue's status of 0, so a
        // report of 0 leaves that entry untouched.
        if (record.completeStatus == status)
            return;
        record.completeStatus = status;
        Value::Array updated = *blobs;
        updated[index] = Value(record.encodeWithCoder());
        defaults.setInBackground(kListKey, Value(std::move(updated)));
        return;
    }
    // Reached when the list is missing, is no list or has another length, or when the index is out
    // of range. With nothing stored the list is empty, so the call ends in the log line; a list of
    // more than 40 is written back as 40.
    auto list = getAllAchievementsData();
    if (ofAchievement < 0 || static_cast<std::size_t>(ofAchievement) >= list.size()) {
        Log::format("No achievement at index %d to record progress", ofAchievement);
        return;
    }
    list[static_cast<std::size_t>(ofAchievement)].completeStatus = status;
    updateAchievementData(list);
}

// ---------------------------------------------------------------------------------------
// Selection, unlocking and completion

std::vector<AchievementData>
AchievementManager::selectAchievementsForLevelID(std::int32_t level) const {
    auto list = getAllAchievementsData();
    std::vector<AchievementData> chosen;
    // Walks from the highest ID down and stops at three, so the later achievements are offered
    // first. If 2, 5, 9 and 30 all qualify, the result is 30, 9, 5.
    for (auto record = list.rbegin(); record != list.rend() && chosen.size() < 3; ++record)
        if (!record->isCompleted() && record->lockFlag && record->minLvlID <= level)
            chosen.push_back(*record);
    return chosen;
}

void AchievementManager::checkAchievementToUnlockForLevel(std::int32_t level) {
    struct LevelUnlock {
        std::int32_t level;
        int achievement;
    };
    // Pairs of a level and the index of the achievement it opens: level 6 opens record 4, level 23
    // opens record 25. A level may stand here once, because the search ends at the first match.
    static constexpr LevelUnlock kUnlocks[] = {{6, 4},   {7, 6},   {12, 7},  {18, 10}, {22, 11},
                                               {23, 25}, {26, 13}, {34, 16}, {46, 17}, {58, 21},
                                               {63, 22}, {70, 23}, {76, 24}};
    for (const auto& unlock : kUnlocks)
        if (unlock.level == level) {
            // An achievement that is already open is left alone, which saves setLock's writing of
            // the whole list.
            auto record = getAllDataForAchievement(unlock.achievement);
            if (record && !record->lockFlag)
                setLock(true, unlock.achievement);
            return;
        }
}

// Progress counts for closed records as well: lockFlag is not looked at here, so a record can be
// completed before it has been offered.
void AchievementManager::checkCompleteStatusForAchievement(const AchievementData& record,
                                                           std::int32_t withAchievedValue) {
    // Completion is final. The removeAll methods report 0 to their whole group, and without this
    // test they would turn finished achievements back into open ones.
    if (record.isCompleted())
        return;
    // Reaching needStatus exactly is enough: with a need of 5, a value of 4 is stored as progress
    // and 5 completes. Negative values are stored as 0, because -1 would read as completed.
    if (withAchievedValue < record.needStatus)
        setCompleteStatus(std::max(withAchievedValue, 0), record.ID);
    else
        completedAchievementWithID(record.ID);
}

// Does not ask whether the record is already complete; a second call would announce and report it
// again. checkCompleteStatusForAchievement filters such records out beforehand.
void AchievementManager::completedAchievementWithID(int ID) {
    auto list = getAllAchievementsData();
    if (ID < 0 || static_cast<std::size_t>(ID) >= list.size()) {
        Log::format("No achievement at index %d to complete", ID);
        return;
    }
    auto index = static_cast<std::size_t>(ID);
    list[index].completeStatus = -1;
    std::vector<std::size_t> changed = {index};
    // nxtUnlockLvlID is used as an index into this same list, not as a level. A negative or too
    // large value means that nothing follows, and a follower that is already open is not written
    // again.
    if (int next = list[index].nxtUnlockLvlID; next >= 0 &&
                                               static_cast<std::size_t>(next) < list.size() &&
                                               !list[static_cast<std::size_t>(next)].lockFlag) {
        list[static_cast<std::size_t>(next)].lockFlag = true;
        changed.push_back(static_cast<std::size_t>(next));
    }
    // The completion and its unlock are handed to the writer in one change, so no write holds
    // one without the other.
    storeRecords(list, changed);
    // Both are on disk before Game Center hears of it: a banner or a list that shows it done
    // never meets a file that has it open. Should the write fail, the next one carries it and
    // the launch repairs Game Center.
    if (!UserDefaults::standard().synchronize())
        Log::format("Achievement %d completed; it could not be written yet", ID);
    // The entry comes from the local list, so it already carries the -1 and shows as done.
    sharedServices().completedAchievements.push_back(list[index]);
    // Game Center takes progress in percent, so 100.0 reports the achievement as fully earned.
    AppDelegate::shared().reportAchievementIdentifier(list[index].GCID, 100.0);
}

// After this the record list is gone, not set back to its start, so initializeAllAchievements has
// to run again before progress can be recorded.
void AchievementManager::resetAllAchievements() {
    auto& defaults = UserDefaults::standard();
    for (const char* key : {kListKey, kReplayKey, kSliderKey, kIceBreakerKey, kTeleportingKey,
                            kCanonKey, kRollingKey})
        defaults.remove(key);
    defaults.synchronize();
}

// ---------------------------------------------------------------------------------------
// Progress rules

void AchievementManager::reportValue(std::int32_t value, std::initializer_list<int> achievements) {
    for (int id : achievements)
        if (auto record = getAllDataForAchievement(id))
            checkCompleteStatusForAchievement(*record, value);
}

// Returns the new count so that the caller can report it without reading the defaults again.
std::int32_t AchievementManager::addToCounter(const char* key, std::int32_t amount) {
    auto& defaults = UserDefaults::standard();
    std::int32_t count = toInt32(defaults.integer(key) + amount);
    defaults.setInBackground(key, count);
    return count;
}

// Stores 0 and keeps the key, unlike resetAllAchievements, which removes the keys it lists.
void AchievementManager::clearCounter(const char* key) {
    auto& defaults = UserDefaults::standard();
    defaults.setInBackground(key, 0);
}

// One slide adds one to a shared counter, and all six records receive the running total, not a
// count of their own.
void AchievementManager::checkSliderAchievement() {
    reportValue(addToCounter(kSliderKey, 1), {0, 2, 8, 9, 18, 28});
}

// The counter and the records have to go back together: with the counter left alone, the next
// slide would bring the old total straight back. The ID list must match the one in
// checkSliderAchievement.
void AchievementManager::removeAllForSliderAchievement() {
    clearCounter(kSliderKey);
    reportValue(0, {0, 2, 8, 9, 18, 28});
}

void AchievementManager::checkIceBreakerAchievement() {
    reportValue(addToCounter(kIceBreakerKey, 1), {4, 5, 14, 19, 29});
}

// Takes the same IDs as checkIceBreakerAchievement; one missing here would keep showing progress
// from a run that has ended.
void AchievementManager::removeAllForIceBreakerAchievement() {
    clearCounter(kIceBreakerKey);
    reportValue(0, {4, 5, 14, 19, 29});
}

void AchievementManager::checkTeleportingAchievement() {
    reportValue(addToCounter(kTeleportingKey, 1), {13});
}

void AchievementManager::removeAllForTeleportingAchievement() {
    clearCounter(kTeleportingKey);
    reportValue(0, {13});
}

// The count keeps growing from call to call until resetAllAchievements removes its key.
void AchievementManager::checkCanonAchievement() {
    reportValue(addToCounter(kCanonKey, 1), {21});
}

// Counts calls whatever the level, where the replay rule counts different levels.
void AchievementManager::checkRetryAchievement() {
    std::int32_t count = addToCounter(kRetryKey, 1);
    Log::format("RetryCount = %d", count);
    reportValue(count, {30, 31, 32, 33, 34});
}

void AchievementManager::removeAllForRetryAchievement() {
    clearCounter(kRetryKey);
    Log::write("Remove RetryCount");
    reportValue(0, {30, 31, 32, 33, 34});
}

void AchievementManager::checkReplayAchievementWithLevelID(std::int32_t level) {
    appendOnce(kReplayKey, level);
    // The list is read back right after appendOnce queued it, so this relies on the defaults
    // showing a new value before it is on disk. Levels 4, 4 and 9 give a value of 2.
    auto streak = static_cast<std::int32_t>(UserDefaults::standard().object(kReplayKey).count());
    reportValue(streak, {1, 3, 12});
}

void AchievementManager::removeAllForReplayAchievement() {
    auto& defaults = UserDefaults::standard();
    // The count is the length of this list, so emptying it is what sets the count to 0.
    defaults.setInBackground(kReplayKey, Value::array());
    reportValue(0, {1, 3, 12});
}

// Keeps the best bottle count of each level and reports the sum of them. The stored list holds one
// small dictionary per level, with the level number as text for its key; the pack plays no part.
void AchievementManager::checkRollingBottleAchievement(std::int32_t /*pack*/, std::int32_t level,
                                                       std::int32_t bottles) {
    auto& defaults = UserDefaults::standard();
    std::string key = std::to_string(level);
    Value stored = defaults.object(kRollingKey);
    Value::Array list;
    bool changed = false;
    if (const auto* entries = stored.arrayValue()) {
        list = *entries;
        auto found = std::find_if(list.begin(), list.end(),
                                  [&](const Value& entry) { return entry.contains(key); });
        if (found == list.end()) {
            list.push_back(Value::dictionary().set(key, bottles));
            changed = true;
        } else if (std::int64_t best = (*found)[key].integerValue(); best >= 0 && best < bottles) {
            list.erase(found);
            list.push_back(Value::dictionary().set(key, bottles));
            changed = true;
        }
    } else {
        list.push_back(Value::dictionary().set(key, bottles));
        changed = true;
    }
    // Writes a copy, because the list is still needed for the sum below.
    if (changed)
        defaults.setInBackground(kRollingKey, Value(list));

    std::int64_t sum = 0;
    // Entries that are not dictionaries add nothing. Bests of 3, 5 and 2 report 10, and this
    // happens even when the stored list did not change.
    for (const auto& entry : list)
        if (const auto* dictionary = entry.dictionaryValue())
            for (const auto& [position, count] : *dictionary)
                sum += count.integerValue();
    reportValue(toInt32(sum), {22});
}

void AchievementManager::checkWithoutPowerAchievementWithLevelID(std::int32_t level,
                                                                 std::int32_t andPackID) {
    // Each pack has a list of its own, such as "Power2" for pack 2. The level is just noted there;
    // no achievement is reported from here.
    std::string key = "Power" + std::to_string(andPackID);
    appendOnce(key.c_str(), level);
}

void AchievementManager::checkAllStarsAchievementForPackID(std::int32_t pack,
                                                           std::int32_t withStarsCount) {
    static constexpr int kAllStars[] = {11, 17, 23, 24};
    // The pack is the index into the table above, so this test keeps the read inside its four
    // entries.
    if (pack < 0 || pack > 3) {
        Log::format("No all-stars achievement for pack %d", pack);
        return;
    }
    // Whole-number halving, capped at 72: 101 stars report 50, and 144 or more report 72.
    reportValue(std::min(withStarsCount / 2, 72), {kAllStars[pack]});
}

// The amount is passed on as it comes and not added up here. While a record is open, a later and
// smaller amount replaces the stored progress.
void AchievementManager::checkBonusPointsAchievement(std::int32_t points) {
    reportValue(points, {6, 15, 20});
}

// Reports a fixed value and does not check the levels itself, so the caller must have established
// that they are unlocked.
void AchievementManager::checkUnlockAllLevelsAchievement() {
    reportValue(4, {25});
}

// This and the next three rules have no stored counter: the number passed in becomes the progress,
// so it has to be the running total and not the size of the latest purchase.
void AchievementManager::checkHolyWaterAchievement(std::int32_t bought) {
    reportValue(bought, {7});
}

void AchievementManager::checkShieldsAchievement(std::int32_t bought) {
    reportValue(bought, {10});
}

void AchievementManager::checkWingsAchievement(std::int32_t bought) {
    reportValue(bought, {16});
}

void AchievementManager::checkStampsAchievement(std::int32_t bought) {
    reportValue(bought, {26});
}

void AchievementManager::checkMovieAchievement() {
    reportValue(1, {27});
}

void AchievementManager::checkTimeIntervalAcheivement() {
    auto start = platform::Calendar::absoluteTime(sessionStartTime());
    if (!start) {
        Log::write("The session start cannot be read as a date; play time is not counted");
        return;
    }
    // Measures from the start of this session, not over several; each call replaces the earlier
    // figure instead of adding to it.
    double elapsed = platform::Clock::current().absoluteTime() - *start;
    // Whole minutes only: 125 seconds count as 2.
    double minutes = std::trunc(elapsed / 60.0);
    // The clamp comes before the conversion, since turning a double that does not fit into an
    // integer is undefined. A clock set back gives a negative number, which ends up stored as 0.
    reportValue(toInt32(static_cast<std::int64_t>(std::clamp(minutes, -1e9, 1e9))),
                {35, 36, 37, 38, 39});
}
