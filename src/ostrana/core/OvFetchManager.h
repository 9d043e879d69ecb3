#pragma once

#include "ostrana/core/OvAbstractServerData.h"
#include "ostrana/core/OvServerDataHTTPDelegate.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {
class Timer;
}

/// The client's one queue of records to fetch or post, and the keeper of what came back.
///
/// Transfers run in priority order (lower first), at most six first attempts above priority
/// 10 in one pass; priority 10 and below (posts, pages the player opens) are never held
/// back. A failed transfer is tried once more at once, outside the six; after the second
/// failure the URL is announced and the record waits, not eligible, until it is queued
/// again by URL or the network changes. Images are no exception: a slow image host holds
/// its slots until the transfers' own limits (the HTTP client's deadline and minimum rate)
/// end them, and after its second failure an image is fetched again only when it is queued
/// again by URL or the network changes.
///
/// Received records go to one of two caches: the permanent cache (pages whose cache words
/// hold "basedata", and the global advert image), written to "FetchManager" in Documents
/// 3.0 s after a change and read back at the next start, and the temporary cache, kept in
/// memory only.
///
/// Every completion is announced by a notification named after the record's absolute URL
/// (object: the manager) with "url", "status" (`CacheStatus` after the record left the
/// queue), "waspost" ("YES" when the record carried a body) and "redirecturl" (when the
/// response came from elsewhere). A success with an empty body is announced too, so that
/// whoever waits for the URL stops waiting.
///
/// Main thread only. The cache file is encoded on the main thread from the cache as it
/// stands and written by a short-lived thread (a temporary file renamed over the old one);
/// a failed write is logged and tried again at the next change.
class OvFetchManager : public OvServerDataHTTPDelegate {
public:
    using Record = std::shared_ptr<OvAbstractServerData>;
    using Records = std::vector<Record>;

    /// The state of a URL.
    enum CacheStatus : int {
        NotCached = 0,       ///< in neither cache (queued or not)
        Cached = 1,          ///< cached, not queued
        CachedAndQueued = 2, ///< cached, and a record of the URL is queued
        Failed = 3,          ///< only announced, after a bad request
    };

    static constexpr const char* kFileName = "FetchManager";
    /// The cache file's cap: a few full pages and the advert image; a cache that outgrows it
    /// is kept in memory only and the last file written stays.
    static constexpr std::uintmax_t kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr double kWriteDelay = 3.0;
    static constexpr int kTransferBudget = 6;
    /// Records at or below this priority are never held back by the budget.
    static constexpr int kUnbudgetedPriority = 10;
    static constexpr int kPrefetchPriority = 100;
    static constexpr const char* kChallengeStartWord = "/challenge_start?challengeID=";
    static constexpr const char* kAdvertImageWord = "advert_global.img";
    static constexpr const char* kSplashPageWord = "splash.ouid";

    /// The manager, made on first use with the cache file read.
    static OvFetchManager& sharedInstance();
    /// The same, but a manager made here starts without reading the file.
    static OvFetchManager& sharedInstanceWithClearDataOnStart();
    static bool hasSharedInstance();
    /// An orderly end: stops fetching, writes the cache file at once and drops the manager.
    static void releaseSharedInstance();
    /// Drops the manager without writing anything, as when the process is killed (tests).
    static void resetSharedInstance();
    /// Prefetches the profile, leaderboard and achievements pages, and the challenges and
    /// gifts pages when the theme's capability string names "challengestab" and
    /// "giftingtab".
    static void attemptToPrefetchTabs(std::string_view themeCapabilities);
    /// The cookie store holds at least one cookie for the lite base URL.
    static bool cookiesDefinedForServer();

    OvFetchManager(bool readFile, std::filesystem::path file);
    ~OvFetchManager() override;
    OvFetchManager(const OvFetchManager&) = delete;
    OvFetchManager& operator=(const OvFetchManager&) = delete;

    /// Queues a record to fetch at `base` + `sub`. When a record of the same URL is already
    /// queued, that one takes the new priority and a fresh pair of attempts instead.
    CacheStatus queueServerData(const Record& record, int base, int sub);
    /// Queues a record to post at priority 10, even beside one of the same URL.
    CacheStatus queueServerDataForPost(const Record& record);
    /// The first record of the URL in the permanent cache, the temporary cache, the queue.
    Record serverDataForURL(std::string_view url) const;
    /// The queued record of the URL (running, waiting its turn, or given up), or null.
    Record queuedServerDataForURL(std::string_view url) const;
    CacheStatus statusForURL(std::string_view url) const;
    /// Queues the page at priority 100 unless a copy fetched in this run is at hand.
    void prefetchURL(const std::string& url);

    /// Fetching on: the cache file is then written at once instead of 3.0 s later.
    void startFetching();
    /// Cancels every transfer, empties the queue and drops a pending write.
    void stopFetching();
    bool isFetching() const { return _isFetching; }

    /// Complete: both caches emptied. Partial: only the "basedata" pages, the splash page and
    /// the global advert image stay.
    void clearDataWithCompleteClean(bool complete);
    /// Both caches are emptied at the first successful transfer.
    void clearDataOnFirstConnection() { _shouldClearOnInitialConnection = true; }
    /// Drops the URL's records from both caches: the URL itself, the URL followed by a query
    /// or by a path ("…/a" clears "…/a?x=1" and "…/a/b.ouid", not "…/ab.ouid"), and records
    /// without a URL. A 410 for a page drops its records from the caches and the queue by
    /// the same rule.
    void clearUrlFromCache(std::string_view url);
    /// The same for the queue; each dropped record's transfer is cancelled.
    void clearUrlFromFetchQueue(std::string_view url);

    static bool imageDataShouldBeInPermanentCache(const OvAbstractServerData& record);

    /// One pass over the queue: writes the cache file when due, sorts, starts what the
    /// budget allows.
    void processOutstandingFetches();
    /// Every queued record gets a fresh pair of attempts, then a pass runs.
    void reachabilityChanged();

    const Records& permanentCache() const { return _permanentDataCache; }
    const Records& temporaryCache() const { return _temporaryDataCache; }
    const Records& fetchQueue() const { return _fetchQueue; }

    // The cache file.
    /// Schedules a write 3.0 s from now when the permanent cache changed since the last good
    /// write and none is pending; writes at once while fetching is on.
    void writeToFile();
    void readFromFile();
    void cancelWriteToFileTimer();
    /// A write is scheduled or running.
    bool isWritePending() const { return _writePending; }
    /// Waits for a running background write and takes its result (tests, shutdown).
    void waitForBackgroundWrite();
    /// Writes the permanent cache to its file before returning, in place of any scheduled
    /// or running write; true when the file now holds it.
    bool writeToFileNow();
    const std::filesystem::path& file() const { return _file; }

    void serverDataFinishedNetworkOpWithStatus(OvAbstractServerData& record, int status) override;

private:
    static OvFetchManager& instance(bool readFile);
    void queueAndProcess(const Record& record, int priority);
    void finishedWithSuccess(const Record& record);
    void fileRecord(const Record& record, bool fromNewData);
    void addToCache(Records& cache, const Record& record);
    void removeFromQueue(const OvAbstractServerData& record);
    Record queued(const OvAbstractServerData& record) const;
    /// Removes the records `match` picks from `records`, cancelling their transfers.
    template <typename Match> bool removeMatching(Records& records, Match match);
    void clearUrl(std::string_view url, Records& records);
    void clearUnwantedItemsFromCache(Records& records);
    void announce(const std::string& url, platform::Value userInfo);
    void permanentCacheChanged() { ++_generation; }
    void startBackgroundWrite();
    bool writeNow();

    std::filesystem::path _file;
    Records _permanentDataCache;
    Records _temporaryDataCache;
    Records _fetchQueue;
    bool _isFetching = false;
    bool _shouldClearOnInitialConnection = false;
    bool _haveClearedOnInitialConnection = false;

    // The permanent cache's generation: raised by every change, so a replaced record is
    // written even when the count stays the same.
    std::int64_t _generation = 0;
    std::int64_t _writtenGeneration = -1;
    bool _writePending = false;
    bool _fileStuck = false;
    std::shared_ptr<platform::Timer> _writeToFileTimer;
    std::thread _writer;
    std::int64_t _writerGeneration = 0;
    std::shared_ptr<std::atomic<bool>> _writerSucceeded;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
