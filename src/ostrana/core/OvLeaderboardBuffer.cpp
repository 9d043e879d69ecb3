/*
 * Keeps the times in a dictionary in memory and mirrors it in the DataStore: construction loads
 * it, and setting a time or clearing writes it back at once.
 */
#include "ostrana/core/OvLeaderboardBuffer.h"

#include "ostrana/core/OvDataStore.h"
#include "platform/foundation/Clock.h"

using platform::Value;

OvLeaderboardBuffer::OvLeaderboardBuffer() {
    loadFromFile();
}

std::optional<Value::Date>
OvLeaderboardBuffer::timestampForLeaderboard(const std::string& id) const {
    return _leaderboardsDict[id].dateValue();
}

void OvLeaderboardBuffer::setTimestampForLeaderboard(const std::string& id) {
    _leaderboardsDict.set(id, Value::Date{platform::Clock::current().absoluteTime()});
    writeToFile();
}

void OvLeaderboardBuffer::clearBuffer() {
    _leaderboardsDict = Value::dictionary();
    writeToFile();
}

void OvLeaderboardBuffer::loadFromFile() {
    const Value& stored = OvDataStore::sharedInstance().dictionary()[kDataStoreKey];
    // A missing entry, as on a first run, or one of another type gives an empty buffer.
    _leaderboardsDict = stored.isDictionary() ? stored : Value::dictionary();
}

void OvLeaderboardBuffer::writeToFile() {
    auto& store = OvDataStore::sharedInstance();
    // Replaces the stored dictionary as a whole; nothing is merged.
    store.dictionary().set(kDataStoreKey, _leaderboardsDict);
    store.writeToFile();
}
