#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// The client's small persistent store: one dictionary of flags, dates, counters,
/// identifiers and logs, kept in "DataStore" in the Documents folder (a root archive of
/// class "OvDataStore" whose fields are the dictionary; see `OvArchiveFile`). Every write
/// replaces the whole file atomically. A file that cannot be read is moved aside and the
/// store starts empty; if it cannot even be moved aside, the store never writes over it in
/// this run.
///
/// Most setters write the file at once; a few do not (their comments say so). Log entries
/// are written on a later turn of the main run loop unless logged "immediately", so a burst
/// of entries costs one write.
///
/// Each log keeps at most a fixed number of entries and drops the oldest beyond it, so the
/// file (rewritten by the analytics clock every minute) stays small however long the game
/// is installed: see the `kMax…` constants.
///
/// Main thread only. Another thread hands its change over with `performChange`.
///
/// Values read back from the file are checked where they are read: a value of another type
/// than its key's reads as absent. Values that come from outside (the service's entries and
/// ids, the game's usage data) are checked before they go in: one beyond `OvEntryLimits`
/// is refused with a log line, and a write that would make a file beyond the store's cap
/// is not made, so nothing a server sends can leave a store that the next start cannot
/// read.
class OvDataStore {
public:
    static constexpr const char* kFileName = "DataStore";
    static constexpr const char* kArchiveClass = "OvDataStore";
    /// The file's cap: above the largest store the service can fill (the admission limits
    /// below keep every log within it), far above its usual few KB.
    static constexpr std::uintmax_t kMaxFileBytes = 8 * 1024 * 1024;

    static constexpr std::size_t kMaxUsageEntries = 500;
    static constexpr std::size_t kMaxImpressionEntries = 200;
    /// Times counted per impression entry.
    static constexpr std::size_t kMaxImpressionTimes = 100;
    static constexpr std::size_t kMaxGameUsageEntries = 500;
    static constexpr std::size_t kMaxGameUsageIdLength = 255;
    static constexpr std::size_t kUsageEntrySlots = 7;

    /// The store, made on first use (under a lock) from the file in the Documents folder.
    static OvDataStore& sharedInstance();
    /// Writes the file and drops the store; the next `sharedInstance` reads the file again.
    static void releaseSharedInstance();
    /// Drops the store without writing (the test host, between tests).
    static void resetSharedInstance();
    /// Runs `change` on the main thread with the store: at once on the main thread, from any
    /// other thread on a later turn of the main run loop.
    static void performChange(std::function<void(OvDataStore&)> change);

    explicit OvDataStore(std::filesystem::path file);
    OvDataStore(const OvDataStore&) = delete;
    OvDataStore& operator=(const OvDataStore&) = delete;

    /// Archives the dictionary to the file now. False when the write fails (logged; the old
    /// file stays), when the unreadable file could not be moved aside, or when called off
    /// the main thread (the write is then handed to the main thread).
    bool writeToFile();
    /// Replaces the dictionary with the file's; a missing file changes nothing, an
    /// unreadable one is moved aside and leaves the dictionary empty.
    void readFromFile();
    /// The dictionary itself: other parts of the client read and change keys through it and
    /// call `writeToFile` themselves.
    platform::Value& dictionary() { return _dictionary; }
    const platform::Value& dictionary() const { return _dictionary; }
    void setDictionary(platform::Value dictionary);
    const std::filesystem::path& file() const { return _file; }

    /// A new usage entry: 7 null slots.
    static platform::Value nullUsageArray();

    // Usage log ("currentusagedata"). An entry is an array of 7 slots: 0 the time of logging
    // (`intervalSince1970WithAnalyticOffset`), 1 the type ("UI_START", "TAB_ACT" or the
    // service's own), 2 to 5 the service's, 6 the detail.

    /// Stamps slot 0 of `entry` (changing the caller's array) and appends a copy. An entry
    /// that is not a non-empty array, or is beyond `OvEntryLimits`, is refused with a log
    /// line.
    void logUsageData(platform::Value& entry, bool immediately);
    /// "UI_START" with the detail (the opening, such as "OSTRANATRIMWELL_PULLTAB"), deferred.
    void logUsageDataForUiActivatedWithType(std::string detail);
    /// "TAB_ACT" with the tab id, deferred.
    void logUsageDataForTabActivated(std::string tabId);
    /// The current usage entries; none before the first.
    const platform::Value& currentUsageData() const;

    // Impression log ("currentimpressiondata"). An entry has 7 slots: 0 to 4 copied from
    // the element's "impression" array (slot 1 is its key), 5 the list of times it was
    // counted, 6 null.

    /// Counts an impression of an element of type `type`. A "lite_banner" (a rotating news
    /// banner) counts again only after (entries × 5 − 0.1) seconds; any other type counts
    /// every time. An entry whose key slot is null or missing changes nothing; a new entry
    /// whose five copied slots are beyond `OvEntryLimits` is refused with a log line.
    void logImpressionData(const platform::Value& entry, std::string_view type, bool immediately);
    /// The index of the first impression entry holding `key` in any slot, or -1.
    int impressionDataIndex(const platform::Value& key) const;

    // Game-usage log ("gameusagedata"): entries [time, id, data or null].

    /// Appends an entry for a game event and writes the file at once. An empty id is
    /// ignored; a longer id than 255 characters is cut to 255; data beyond `OvEntryLimits`
    /// is refused.
    void logGameUsageData(std::string_view id, platform::Value data);

    // Moving the logs to their ready keys, from which the analytic record takes them.

    /// All three moves (always all three); true when any answered true.
    bool moveUsageDataToReadyToGo();
    /// True when the ready key is already there (nothing changes: that batch has not been
    /// sent yet) or when the current log moved there (the file is written); false when there
    /// is no current log.
    bool moveOstranaUsageDataToReadyToGo();
    bool moveImpressionDataToReadyToGo();
    bool moveGameUsageDataToReadyToGo();
    const platform::Value& readyToGoOstranaUsageData() const;
    const platform::Value& readyToGoImpressionData() const;
    const platform::Value& readyToGoGameUsageData() const;
    /// Remove the ready key; the file is not written.
    void clearReadyToGoOstranaUsageData();
    void clearReadyToGoImpressionData();
    void clearReadyToGoGameUsageData();

    // Typed values. The file is written at once unless said otherwise.

    /// Text that replaces a token in the service's pages ("uireplacement"); a token or text
    /// beyond `OvEntryLimits` is refused.
    void setText(std::string text, std::string_view token);
    std::optional<std::string> textForToken(std::string_view token) const;
    /// Not written.
    void removeTextForToken(std::string_view token);
    /// Not written.
    void resetAllTokens();

    /// Tokens whose images are switched on ("imageactivate"); none removes the list. A list
    /// beyond `OvEntryLimits` is refused.
    void setImageActivationList(std::optional<platform::Value::Array> tokens);
    bool isImageActivationSetForToken(std::string_view token) const;

    std::optional<std::string> spoofUdid() const;
    std::optional<std::string> spoofUUID() const;
    std::optional<std::string> spoofUserId() const;
    void setSpoofUdid(std::optional<std::string> value);
    void setSpoofUUID(std::optional<std::string> value);
    void setSpoofUserId(std::optional<std::string> value);

    /// True unless the key holds the string "no".
    bool UDIDEnabled() const;
    bool UUIDEnabled() const;
    /// Not written.
    void setUDIDEnabled(bool enabled);
    /// Not written.
    void setUUIDEnabled(bool enabled);

    /// Counts a launch: the stored count plus one (1 the first time).
    void setAppSessionCount();
    int appSessionCountSinceInstall() const;

    /// Keeps the first install date: stores now only when none is stored (and writes then).
    void setAppInstallDate();
    /// Whole minutes from the install date to now; 0 before an install date is stored.
    int minsSinceAppInstallDate() const;

    void setUserOptOut(bool optOut);
    bool userOptOut() const;

    /// Not written. An id beyond `OvEntryLimits` is refused.
    void setLastBannerId(std::string bannerId);
    std::optional<std::string> lastBannerId() const;

    /// Stores true when nothing is stored yet (and writes then).
    void setAppInstalled();
    bool appInstalled() const;

    /// A none value removes the key; a value beyond `OvEntryLimits` is refused.
    void setLastUserLevel(platform::Value level);
    const platform::Value& lastUserLevel() const;

    void setAnalyticTimeOffset(double seconds);
    double analyticTimeOffset() const;

    /// Now in seconds since 1970 plus the analytics offset: the clock of every log entry.
    double intervalSince1970WithAnalyticOffset() const;
    platform::Value::Date dateWithAnalyticsOffset() const;

    /// True when `value` is within `OvEntryLimits`; otherwise logs that the `what` was
    /// refused, and why: once per `onceKey` and reason when one is given (for what a view
    /// offers at every drawing), every time otherwise.
    static bool admits(const platform::Value& value, std::string_view what,
                       std::string_view onceKey = {});

private:
    /// The array under `key`, made empty when absent or of another type.
    platform::Value::Array& logArray(std::string_view key);
    void writeLog(bool immediately);
    void scheduleWrite();
    bool moveToReady(std::string_view current, std::string_view ready);
    void setOrRemoveString(std::string_view key, std::optional<std::string> value);
    std::optional<std::string> stringForKey(std::string_view key) const;

    std::filesystem::path _file;
    platform::Value _dictionary = platform::Value::dictionary();
    bool _writePending = false;
    /// The file could not be read nor moved aside: it is never written over in this run.
    bool _fileStuck = false;
    /// Lets a deferred write find out whether its store is still the live one.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
