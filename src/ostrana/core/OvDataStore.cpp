/*
 * Holds the client's settings and logs in one dictionary in memory and rewrites the whole file
 * from it. Setters change the dictionary first and then write, or leave the change for a later
 * write; getters check the stored type and fall back when it is wrong. A log entry is checked,
 * stamped, appended, trimmed to a cap and then written at once or on a later main-loop turn. For
 * sending, a log moves from its current key to a ready key, is read there and is then cleared.
 * File access and the deferred write share two flags, one for an unusable file and one for a write
 * already queued.
 */
#include "ostrana/core/OvDataStore.h"

#include "ostrana/core/OvArchiveFile.h"
#include "ostrana/core/OvEntryLimits.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

#include <cmath>
#include <mutex>

using platform::Log;
using platform::Value;

namespace {

// These strings are the field names in the saved file. Changing one makes the value stored under
// the old name read as absent, while the old field stays in the dictionary and is written back
// each time.
constexpr const char* kCurrentUsage = "currentusagedata";
constexpr const char* kReadyUsage = "readyusagedata";
constexpr const char* kCurrentImpressions = "currentimpressiondata";
constexpr const char* kReadyImpressions = "readyimpressiondata";
constexpr const char* kGameUsage = "gameusagedata";
constexpr const char* kReadyGameUsage = "readygameusagedata";
constexpr const char* kReplacements = "uireplacement";
constexpr const char* kImageActivation = "imageactivate";
constexpr const char* kSpoofUdid = "spoofudid";
constexpr const char* kSpoofUuid = "spoofuuid";
constexpr const char* kSpoofUserId = "spoofuserid";
constexpr const char* kUdidEnabled = "udidenabled";
constexpr const char* kUuidEnabled = "uuidenabled";
constexpr const char* kSessionCount = "sessioncountsinceappinstall";
constexpr const char* kInstallDate = "appinstalldate";
constexpr const char* kUserOptOut = "useroptout";
constexpr const char* kLastBannerId = "lastbannerid";
constexpr const char* kAppInstalled = "appinstalled";
constexpr const char* kLastUserLevel = "lastUserLevel";
constexpr const char* kAnalyticTimeOffset = "analytictimeoffset";

// Positions inside one impression entry. The first five slots, 0 to 4, are copied from the offered
// entry, so the list of times at slot 5 sits directly behind them; the two constants equal to 5
// have to move together.
constexpr std::size_t kImpressionKeySlot = 1;
constexpr std::size_t kImpressionTimesSlot = 5;
constexpr std::size_t kImpressionCopiedSlots = 5;
// News banners rotate every 5 s; a banner shown again within a rotation of all the banners
// seen so far is the same showing, not a new impression.
constexpr double kBannerRotationSeconds = 5.0;
constexpr double kBannerRotationSlack = 0.1;

// A function-local static is built on first use, and the language makes that thread-safe, so the
// lock works even if it is needed before this file's globals would be ready.
std::mutex& creationLock() {
    static std::mutex lock;
    return lock;
}

// The owning pointer itself has no protection of its own: each function that touches it takes
// `creationLock` first.
std::unique_ptr<OvDataStore>& sharedStore() {
    static std::unique_ptr<OvDataStore> store;
    return store;
}

// Entries are appended at the back, so the oldest are at the front. With a cap of 500 and 501
// entries the first one goes; a longer log read from the file is cut to the cap in one step at its
// next append.
void dropOldest(Value::Array& log, std::size_t cap) {
    if (log.size() > cap)
        log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - cap));
}

// Cuts UTF-8 text to at most `limit` characters, never inside a character.
std::string cutToCharacters(std::string_view text, std::size_t limit) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so any other byte starts a character.
        // With limit 2, "aéb" has the bytes a, C3, A9, b: the third start is found at index 3, and
        // the three bytes of "aé" are returned.
        bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (startsCharacter && characters++ == limit)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

} // namespace

// The lock covers the lookup and the creation, not the use of the returned reference, which
// dangles after a release or reset. The constructor reads the file while the lock is held, so
// nothing it calls may come back here: the mutex is not recursive.
OvDataStore& OvDataStore::sharedInstance() {
    std::lock_guard<std::mutex> lock(creationLock());
    auto& store = sharedStore();
    if (!store)
        store = std::make_unique<OvDataStore>(platform::Paths::documents() / kFileName);
    return *store;
}

void OvDataStore::releaseSharedInstance() {
    // The store is moved out under the lock but written after it, so a caller of `sharedInstance`
    // does not wait for this write. The local pointer then destroys the store on return.
    std::unique_ptr<OvDataStore> store;
    {
        std::lock_guard<std::mutex> lock(creationLock());
        store = std::move(sharedStore());
    }
    if (store)
        store->writeToFile();
}

// Destroying the store also cancels its queued write, because `_alive` goes with it.
void OvDataStore::resetSharedInstance() {
    std::lock_guard<std::mutex> lock(creationLock());
    sharedStore().reset();
}

void OvDataStore::performChange(std::function<void(OvDataStore&)> change) {
    if (platform::RunLoop::isMainThread()) {
        change(sharedInstance());
        return;
    }
    // The task looks the store up when it runs instead of capturing it now, so a release or reset
    // in between cannot leave it with a dead reference.
    platform::RunLoop::main().perform(
        [change = std::move(change)] { change(OvDataStore::sharedInstance()); });
}

OvDataStore::OvDataStore(std::filesystem::path file) : _file(std::move(file)) {
    readFromFile();
}

bool OvDataStore::writeToFile() {
    if (!platform::RunLoop::isMainThread()) {
        // This task captures no `this`; it finds the shared store again on the main thread. The
        // false returned here means only that nothing has been written yet.
        platform::RunLoop::main().perform([] { OvDataStore::sharedInstance().writeToFile(); });
        return false;
    }
    // Tested before anything is built or written, so the unreadable file keeps its content. The
    // message is keyed by path and logged once, since writes recur.
    if (_fileStuck) {
        Log::once("ostrana-datastore-stuck:" + _file.string(),
                  "DataStore " + _file.string() +
                      " is unreadable and could not be moved aside; not writing over it");
        return false;
    }
    // `dictionary()` hands out a mutable reference, so a caller can put a value of another type in
    // its place. Such a value is not archived and the old file stays.
    if (!_dictionary.isDictionary())
        return false;
    // Each key becomes a field of the root archive, the mirror of `allFields` in `readFromFile`.
    platform::Archive root(kArchiveClass);
    for (const auto& [key, value] : *_dictionary.dictionaryValue())
        root.set(key, value);
    return OvArchiveFile::write(_file, root, kMaxFileBytes);
}

void OvDataStore::readFromFile() {
    auto reading = OvArchiveFile::read(_file, kArchiveClass, "DataStore", kMaxFileBytes);
    switch (reading.status) {
    case OvArchiveFile::Status::Missing:
        return;
    case OvArchiveFile::Status::Read:
        _dictionary = reading.root->allFields();
        return;
    case OvArchiveFile::Status::SetAside:
        _dictionary = Value::dictionary();
        return;
    // The flag is set here and cleared nowhere, so this object refuses every later write, even
    // after another `readFromFile`. Changes still work in memory.
    case OvArchiveFile::Status::Stuck:
        _dictionary = Value::dictionary();
        _fileStuck = true;
        return;
    }
}

// An empty problem text means the value is admitted. The once-key joins what was refused, the
// reason and the caller's key, so the same banner refused for a second reason is logged again.
bool OvDataStore::admits(const Value& value, std::string_view what, std::string_view onceKey) {
    std::string problem = OvEntryLimits::problem(value);
    if (problem.empty())
        return true;
    std::string line = "DataStore: refused " + std::string(what) + " (" + problem + ")";
    if (onceKey.empty())
        Log::write(line);
    else
        Log::once("datastore-refused:" + std::string(what) + ":" + problem + ":" +
                      std::string(onceKey),
                  line);
    return false;
}

// Anything but a dictionary becomes an empty one, since the log and token methods dereference
// `dictionaryValue()` without a null check. The file is not written.
void OvDataStore::setDictionary(Value dictionary) {
    _dictionary = dictionary.isDictionary() ? std::move(dictionary) : Value::dictionary();
}

Value OvDataStore::nullUsageArray() {
    return Value(Value::Array(kUsageEntrySlots));
}

// Logs ---------------------------------------------------------------------------------

Value::Array& OvDataStore::logArray(std::string_view key) {
    if (!_dictionary[key].isArray())
        _dictionary.set(key, Value::array());
    return *_dictionary.dictionaryValue()->find(key)->second.arrayValue();
}

void OvDataStore::writeLog(bool immediately) {
    if (immediately)
        writeToFile();
    else
        scheduleWrite();
}

void OvDataStore::scheduleWrite() {
    if (_writePending)
        return;
    // The flag makes later entries join the write already queued. The weak pointer is tested
    // before `this` is used, because the store may have been destroyed before the task runs.
    _writePending = true;
    std::weak_ptr<bool> alive = _alive;
    platform::RunLoop::main().perform([this, alive] {
        if (alive.expired())
            return;
        // Cleared before writing, so an entry logged from then on can queue a write of its own.
        _writePending = false;
        writeToFile();
    });
}

void OvDataStore::logUsageData(Value& entry, bool immediately) {
    if (!entry.isArray() || entry.count() == 0) {
        Log::write("DataStore: usage entry " + entry.describe() + " is not an array; dropped");
        return;
    }
    // Checked before slot 0 is stamped, so a refused entry leaves the caller's array as it was.
    if (!admits(entry, "a usage entry"))
        return;
    (*entry.arrayValue())[0] = Value(intervalSince1970WithAnalyticOffset());
    auto& log = logArray(kCurrentUsage);
    log.push_back(entry);
    dropOldest(log, kMaxUsageEntries);
    writeLog(immediately);
}

void OvDataStore::logUsageDataForUiActivatedWithType(std::string detail) {
    Value entry = nullUsageArray();
    (*entry.arrayValue())[1] = Value("UI_START");
    (*entry.arrayValue())[6] = Value(std::move(detail));
    logUsageData(entry, false);
}

void OvDataStore::logUsageDataForTabActivated(std::string tabId) {
    Value entry = nullUsageArray();
    (*entry.arrayValue())[1] = Value("TAB_ACT");
    (*entry.arrayValue())[6] = Value(std::move(tabId));
    logUsageData(entry, false);
}

const Value& OvDataStore::currentUsageData() const {
    return _dictionary[kCurrentUsage];
}

void OvDataStore::logImpressionData(const Value& entry, std::string_view type, bool immediately) {
    const Value& key = entry[kImpressionKeySlot];
    if (key.isNone())
        return;
    auto& log = logArray(kCurrentImpressions);
    double now = intervalSince1970WithAnalyticOffset();
    // The index is valid only until the log next changes: `dropOldest` shifts the entries down.
    int index = impressionDataIndex(key);
    if (index < 0) {
        Value::Array copied(kImpressionCopiedSlots);
        for (std::size_t slot = 0; slot < kImpressionCopiedSlots; ++slot)
            copied[slot] = entry[slot];
        // Views offer their impression at every drawing: one line per banner is enough.
        std::string banner = key.isString() ? key.stringValue().substr(0, 64) : "(no text)";
        if (!admits(Value(copied), "an impression entry", banner))
            return;
        Value::Array made(kUsageEntrySlots);
        std::move(copied.begin(), copied.end(), made.begin());
        made[kImpressionTimesSlot] = Value(Value::Array{Value(now)});
        log.push_back(Value(std::move(made)));
        dropOldest(log, kMaxImpressionEntries);
    } else {
        // A found entry without a list of times stays as it is.
        Value::Array* times = nullptr;
        if (auto* slots = log[static_cast<std::size_t>(index)].arrayValue();
            slots && slots->size() > kImpressionTimesSlot)
            times = (*slots)[kImpressionTimesSlot].arrayValue();
        // A banner with an empty list of times counts at once, as there is no earlier showing to
        // measure from.
        bool counts = times != nullptr;
        if (counts && type == "lite_banner" && !times->empty()) {
            // The gap grows with the number of entries in the log. With 4 entries it is 4 × 5 −
            // 0.1 = 19.9 seconds, so a banner last counted at 100 counts again from 119.9. A
            // showing that does not count leaves the last time unchanged, so repeated drawing
            // cannot push the next count back.
            double gap =
                static_cast<double>(log.size()) * kBannerRotationSeconds - kBannerRotationSlack;
            counts = now - times->back().realValue() >= gap;
        }
        if (counts) {
            times->push_back(Value(now));
            dropOldest(*times, kMaxImpressionTimes);
        }
    }
    writeLog(immediately);
}

int OvDataStore::impressionDataIndex(const Value& key) const {
    const auto* log = _dictionary[kCurrentImpressions].arrayValue();
    if (!log)
        return -1;
    for (std::size_t i = 0; i < log->size(); ++i) {
        if (const auto* slots = (*log)[i].arrayValue())
            for (const auto& slot : *slots)
                if (slot == key)
                    return static_cast<int>(i);
    }
    return -1;
}

void OvDataStore::logGameUsageData(std::string_view id, Value data) {
    if (id.empty() || !admits(data, "game usage data"))
        return;
    // The time comes from the same offset clock as the other logs. The data is moved in only after
    // `admits` has looked at it.
    Value::Array entry{Value(intervalSince1970WithAnalyticOffset()),
                       Value(cutToCharacters(id, kMaxGameUsageIdLength)), std::move(data)};
    auto& log = logArray(kGameUsage);
    log.push_back(Value(std::move(entry)));
    dropOldest(log, kMaxGameUsageEntries);
    writeToFile();
}

// An existing ready batch is never merged or overwritten; the current log keeps collecting beside
// it, up to its cap, until the batch is cleared and a later call moves it.
bool OvDataStore::moveToReady(std::string_view current, std::string_view ready) {
    if (_dictionary.contains(ready))
        return true;
    auto* dictionary = _dictionary.dictionaryValue();
    auto it = dictionary->find(current);
    if (it == dictionary->end())
        return false;
    // The value is taken out before the erase, which destroys the element and invalidates the
    // iterator.
    Value moved = std::move(it->second);
    dictionary->erase(it);
    _dictionary.set(ready, std::move(moved));
    writeToFile();
    return true;
}

bool OvDataStore::moveUsageDataToReadyToGo() {
    // Each result gets its own variable because `||` between the calls would stop at the first
    // true and leave the other logs unmoved.
    bool usage = moveOstranaUsageDataToReadyToGo();
    bool impressions = moveImpressionDataToReadyToGo();
    bool gameUsage = moveGameUsageDataToReadyToGo();
    return usage || impressions || gameUsage;
}

bool OvDataStore::moveOstranaUsageDataToReadyToGo() {
    return moveToReady(kCurrentUsage, kReadyUsage);
}

bool OvDataStore::moveImpressionDataToReadyToGo() {
    return moveToReady(kCurrentImpressions, kReadyImpressions);
}

bool OvDataStore::moveGameUsageDataToReadyToGo() {
    return moveToReady(kGameUsage, kReadyGameUsage);
}

const Value& OvDataStore::readyToGoOstranaUsageData() const {
    return _dictionary[kReadyUsage];
}

const Value& OvDataStore::readyToGoImpressionData() const {
    return _dictionary[kReadyImpressions];
}

const Value& OvDataStore::readyToGoGameUsageData() const {
    return _dictionary[kReadyGameUsage];
}

// Until some later write, the file still holds the batch, and a store read from it then has the
// batch again.
void OvDataStore::clearReadyToGoOstranaUsageData() {
    _dictionary.erase(kReadyUsage);
}

void OvDataStore::clearReadyToGoImpressionData() {
    _dictionary.erase(kReadyImpressions);
}

void OvDataStore::clearReadyToGoGameUsageData() {
    _dictionary.erase(kReadyGameUsage);
}

// Typed values -------------------------------------------------------------------------

std::optional<std::string> OvDataStore::stringForKey(std::string_view key) const {
    const Value& value = _dictionary[key];
    if (!value.isString())
        return std::nullopt;
    return value.stringValue();
}

// Leaves writing to the caller: the spoof setters write afterwards, the UDID and UUID switches do
// not.
void OvDataStore::setOrRemoveString(std::string_view key, std::optional<std::string> value) {
    if (value)
        _dictionary.set(key, std::move(*value));
    else
        _dictionary.erase(key);
}

void OvDataStore::setText(std::string text, std::string_view token) {
    // Token and text are checked together as one array, before the dictionary is touched, so a
    // refusal keeps the earlier replacement.
    if (!admits(Value(Value::Array{Value(token), Value(text)}), "a replacement text"))
        return;
    if (!_dictionary[kReplacements].isDictionary())
        _dictionary.set(kReplacements, Value::dictionary());
    _dictionary.dictionaryValue()->find(kReplacements)->second.set(token, std::move(text));
    writeToFile();
}

std::optional<std::string> OvDataStore::textForToken(std::string_view token) const {
    const Value& text = _dictionary[kReplacements][token];
    if (!text.isString())
        return std::nullopt;
    return text.stringValue();
}

void OvDataStore::removeTextForToken(std::string_view token) {
    // Looks the replacements up without creating them, so removing a token from a store that has
    // none adds no empty dictionary.
    if (auto* dictionary = _dictionary.dictionaryValue()) {
        auto it = dictionary->find(kReplacements);
        if (it != dictionary->end())
            it->second.erase(token);
    }
}

void OvDataStore::resetAllTokens() {
    _dictionary.erase(kReplacements);
}

void OvDataStore::setImageActivationList(std::optional<Value::Array> tokens) {
    if (tokens && !admits(Value(*tokens), "an image activation list"))
        return;
    if (tokens)
        _dictionary.set(kImageActivation, Value(std::move(*tokens)));
    else
        _dictionary.erase(kImageActivation);
    writeToFile();
}

bool OvDataStore::isImageActivationSetForToken(std::string_view token) const {
    const auto* list = _dictionary[kImageActivation].arrayValue();
    if (!list)
        return false;
    for (const auto& item : *list)
        if (item.isString() && item.stringValue() == token)
            return true;
    return false;
}

std::optional<std::string> OvDataStore::spoofUdid() const {
    return stringForKey(kSpoofUdid);
}

std::optional<std::string> OvDataStore::spoofUUID() const {
    return stringForKey(kSpoofUuid);
}

std::optional<std::string> OvDataStore::spoofUserId() const {
    return stringForKey(kSpoofUserId);
}

void OvDataStore::setSpoofUdid(std::optional<std::string> value) {
    setOrRemoveString(kSpoofUdid, std::move(value));
    writeToFile();
}

void OvDataStore::setSpoofUUID(std::optional<std::string> value) {
    setOrRemoveString(kSpoofUuid, std::move(value));
    writeToFile();
}

void OvDataStore::setSpoofUserId(std::optional<std::string> value) {
    setOrRemoveString(kSpoofUserId, std::move(value));
    writeToFile();
}

bool OvDataStore::UDIDEnabled() const {
    // An absent key gives an empty optional, which differs from "no", so the default is enabled.
    // That is why enabling erases the key instead of storing a "yes".
    return stringForKey(kUdidEnabled) != "no";
}

bool OvDataStore::UUIDEnabled() const {
    return stringForKey(kUuidEnabled) != "no";
}

void OvDataStore::setUDIDEnabled(bool enabled) {
    Log::write(enabled ? "Enabling UDID" : "Disabling UDID");
    setOrRemoveString(kUdidEnabled, enabled ? std::nullopt : std::optional<std::string>("no"));
}

void OvDataStore::setUUIDEnabled(bool enabled) {
    Log::write(enabled ? "Enabling UUID" : "Disabling UUID");
    setOrRemoveString(kUuidEnabled, enabled ? std::nullopt : std::optional<std::string>("no"));
}

void OvDataStore::setAppSessionCount() {
    const Value& stored = _dictionary[kSessionCount];
    // A missing or non-numeric count starts from 0, so the first call stores 1; a stored 4 becomes
    // 5.
    std::int64_t count = stored.isNumber() ? stored.integerValue() : 0;
    _dictionary.set(kSessionCount, static_cast<long long>(count + 1));
    writeToFile();
}

int OvDataStore::appSessionCountSinceInstall() const {
    return _dictionary[kSessionCount].intValue(0);
}

void OvDataStore::setAppInstallDate() {
    // Only a real date blocks the store; a value of another type under this key is replaced.
    if (_dictionary[kInstallDate].dateValue())
        return;
    _dictionary.set(kInstallDate, Value::Date{platform::Clock::current().absoluteTime()});
    writeToFile();
}

int OvDataStore::minsSinceAppInstallDate() const {
    auto installed = _dictionary[kInstallDate].dateValue();
    if (!installed)
        return 0;
    // Truncates toward zero: 150 seconds give 2.5 and so 2 minutes. If the clock was set back
    // before the install date the result can be negative, for example −1 after −90 seconds.
    double minutes =
        std::trunc((platform::Clock::current().absoluteTime() - installed->absoluteTime) / 60.0);
    return Value(minutes).intValue(0);
}

void OvDataStore::setUserOptOut(bool optOut) {
    _dictionary.set(kUserOptOut, optOut);
    writeToFile();
}

bool OvDataStore::userOptOut() const {
    const Value& stored = _dictionary[kUserOptOut];
    // `isNumber` accepts a bool too, which is how the flag stored by `setUserOptOut` passes; a
    // string or a missing value reads as false.
    return stored.isNumber() && stored.boolValue();
}

void OvDataStore::setLastBannerId(std::string bannerId) {
    if (!admits(Value(bannerId), "a banner id"))
        return;
    _dictionary.set(kLastBannerId, std::move(bannerId));
}

std::optional<std::string> OvDataStore::lastBannerId() const {
    return stringForKey(kLastBannerId);
}

void OvDataStore::setAppInstalled() {
    // Tests for presence, not for truth: a stored false also counts as stored and is kept.
    if (_dictionary[kAppInstalled].isNumber())
        return;
    _dictionary.set(kAppInstalled, true);
    writeToFile();
}

bool OvDataStore::appInstalled() const {
    const Value& stored = _dictionary[kAppInstalled];
    return stored.isNumber() && stored.boolValue();
}

void OvDataStore::setLastUserLevel(Value level) {
    if (!admits(level, "a user level"))
        return;
    if (level.isNone())
        _dictionary.erase(kLastUserLevel);
    else
        _dictionary.set(kLastUserLevel, std::move(level));
    writeToFile();
}

const Value& OvDataStore::lastUserLevel() const {
    return _dictionary[kLastUserLevel];
}

void OvDataStore::setAnalyticTimeOffset(double seconds) {
    _dictionary.set(kAnalyticTimeOffset, seconds);
    writeToFile();
}

double OvDataStore::analyticTimeOffset() const {
    const Value& stored = _dictionary[kAnalyticTimeOffset];
    // A bool passes `isNumber`, so it is ruled out separately; otherwise a stored true could be
    // taken for an offset.
    if (!stored.isNumber() || stored.type() == Value::Type::Bool)
        return 0;
    double seconds = stored.realValue();
    // An infinite or NaN offset would spoil every log time and the banner gap computed from them,
    // so it reads as 0.
    return std::isfinite(seconds) ? seconds : 0;
}

// The offset is added at each call, so a new offset affects later entries while those already
// logged keep their times. With the clock at 1000 and an offset of 30, entries are stamped 1030.
double OvDataStore::intervalSince1970WithAnalyticOffset() const {
    return platform::Clock::unixFromAbsolute(platform::Clock::current().absoluteTime()) +
           analyticTimeOffset();
}

Value::Date OvDataStore::dateWithAnalyticsOffset() const {
    return Value::Date{platform::Clock::absoluteFromUnix(intervalSince1970WithAnalyticOffset())};
}
