/*
 * Keeps one queue of records to transfer, two lists of received ones and a file copy of the
 * permanent list. Queueing, starting and a network change lead to processOutstandingFetches, which
 * saves what is due, sorts the queue and starts transfers with this object as their delegate.
 * Results come back through serverDataFinishedNetworkOpWithStatus, which files, clears, retries or
 * announces. Saving compares two counters: _generation rises with changes to the permanent list,
 * and _writtenGeneration remembers the one last written. Callbacks that may outlive the manager
 * hold a weak reference to _alive and test it first.
 */
#include "ostrana/core/OvFetchManager.h"

#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvRecordArchive.h"
#include "ostrana/core/OvServerDataTransport.h"
#include "ostrana/core/OvServiceSettings.h"
#include "ostrana/core/OvUIDescription.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/net/CookieStore.h"
#include "platform/net/Reachability.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr int kPage = static_cast<int>(ServerDataType::UiDescription);
constexpr int kImage = static_cast<int>(ServerDataType::Image);

std::mutex fetchManagerMutex;
std::unique_ptr<OvFetchManager> fetchManagerInstance;

bool contains(const std::optional<std::string>& text, std::string_view word) {
    return text && text->find(word) != std::string::npos;
}

// A record of another class gives a null cast and so counts as no base data page.
bool isBaseDataPage(const OvAbstractServerData& record) {
    auto page = dynamic_cast<const OvUIDescription*>(&record);
    return page && page->isCacheControlInitial();
}

// The cast makes a negative priority a huge number, so only 0 to 10 pass: 10 is unbudgeted, while
// 11 and -1 are held to the budget.
bool unbudgeted(int priority) {
    return static_cast<unsigned>(priority) <= OvFetchManager::kUnbudgetedPriority;
}

} // namespace

// The shared manager ---------------------------------------------------------------------

OvFetchManager& OvFetchManager::instance(bool readFile) {
    // The manager is built while the mutex is held, so nothing its constructor runs may ask for
    // the shared instance. `readFile` matters only to the call that builds it; later calls get the
    // existing manager whatever they pass.
    std::lock_guard lock(fetchManagerMutex);
    if (!fetchManagerInstance)
        fetchManagerInstance =
            std::make_unique<OvFetchManager>(readFile, platform::Paths::documents() / kFileName);
    return *fetchManagerInstance;
}

OvFetchManager& OvFetchManager::sharedInstance() {
    return instance(true);
}

OvFetchManager& OvFetchManager::sharedInstanceWithClearDataOnStart() {
    return instance(false);
}

bool OvFetchManager::hasSharedInstance() {
    std::lock_guard lock(fetchManagerMutex);
    return fetchManagerInstance != nullptr;
}

void OvFetchManager::releaseSharedInstance() {
    std::unique_ptr<OvFetchManager> manager;
    {
        // The lock covers only the move. The shutdown below can wait for a thread and write a
        // file, and must not do so with the mutex held.
        std::lock_guard lock(fetchManagerMutex);
        manager = std::move(fetchManagerInstance);
    }
    if (!manager)
        return;
    manager->stopFetching();
    manager->waitForBackgroundWrite();
    // stopFetching has dropped any scheduled write, so a change not yet saved is written here;
    // after a background write that saved the latest generation nothing is left to do.
    if (!manager->_fileStuck && manager->_writtenGeneration != manager->_generation)
        manager->writeNow();
}

void OvFetchManager::resetSharedInstance() {
    std::unique_ptr<OvFetchManager> manager;
    {
        std::lock_guard lock(fetchManagerMutex);
        manager = std::move(fetchManagerInstance);
    }
}

void OvFetchManager::attemptToPrefetchTabs(std::string_view themeCapabilities) {
    auto base = OvServiceSettings::liteBaseUrl();
    if (!base)
        return;
    auto& manager = sharedInstance();
    // Page names are appended to the base URL as they stand, with no slash put between.
    for (const char* page : {"profile.ouid", "leaderboard.ouid", "achievements.ouid"})
        manager.prefetchURL(*base + page);
    if (themeCapabilities.find("challengestab") != std::string_view::npos)
        manager.prefetchURL(*base + "challenges.ouid");
    if (themeCapabilities.find("giftingtab") != std::string_view::npos)
        manager.prefetchURL(*base + "gifts_and_market.ouid");
}

bool OvFetchManager::cookiesDefinedForServer() {
    auto base = OvServiceSettings::liteBaseUrl();
    return base && !OvPrivateSession::sharedInstance().cookieStore()->cookiesForUrl(*base).empty();
}

OvFetchManager::OvFetchManager(bool readFile, std::filesystem::path file) : _file(std::move(file)) {
    _permanentDataCache.reserve(15);
    _temporaryDataCache.reserve(15);
    _fetchQueue.reserve(15);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::Reachability::kChangedNotification,
        [this](const platform::Notification&) { reachabilityChanged(); });
    // A page found at another address than it was asked for replaces whatever was cached
    // there.
    std::weak_ptr<bool> alive = _alive;
    // The transport keeps this handler beyond the call, so it tests the token before it touches
    // the manager.
    OvServerDataTransport::setRedirectedPageHandler([this, alive](const std::string& url) {
        if (!alive.expired())
            clearUrlFromCache(url);
    });
    if (readFile)
        readFromFile();
}

OvFetchManager::~OvFetchManager() {
    *_alive = false;
    cancelWriteToFileTimer();
    // Destroying a std::thread that is still joinable ends the program, so a running write is
    // waited for here.
    if (_writer.joinable())
        _writer.join();
    // Queued records hold this object as a plain delegate pointer, and a caller may keep them
    // alive longer than the manager; they must let go of it now.
    for (const auto& record : _fetchQueue)
        record->clearDelegate();
    OvServerDataTransport::setRedirectedPageHandler(nullptr);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Queueing --------------------------------------------------------------------------------

OvFetchManager::Record OvFetchManager::queued(const OvAbstractServerData& record) const {
    // A record without a URL matches nothing and is therefore queued anew each time.
    return record.url() ? queuedServerDataForURL(*record.url()) : nullptr;
}

OvFetchManager::CacheStatus OvFetchManager::queueServerData(const Record& record, int base,
                                                            int sub) {
    if (!record)
        return NotCached;
    // When the URL is already queued, the record passed in is not kept; only its priority is taken
    // over. The status is read after the pass, which may already have changed the queue.
    if (auto existing = queued(*record)) {
        // The queued record keeps its transfer, if one runs; it moves in the queue and has a
        // fresh pair of attempts.
        existing->setFetchPriority(base + sub);
        existing->setNetworkOpAttemptCount(0);
        processOutstandingFetches();
    } else {
        queueAndProcess(record, base + sub);
    }
    return statusForURL(record->url().value_or(""));
}

// There is no search for a queued record of the same URL: two posts may carry different bodies,
// and joining them would lose one.
OvFetchManager::CacheStatus OvFetchManager::queueServerDataForPost(const Record& record) {
    if (!record)
        return NotCached;
    queueAndProcess(record, kUnbudgetedPriority);
    return statusForURL(record->url().value_or(""));
}

void OvFetchManager::queueAndProcess(const Record& record, int priority) {
    // A record from a cache, as prefetchURL passes it, can still carry the count of its last
    // transfer. Without the reset, two used attempts would keep the pass from starting it.
    record->setFetchPriority(priority);
    record->setNetworkOpAttemptCount(0);
    record->setNetworkOpInProgress(false);
    _fetchQueue.push_back(record);
    processOutstandingFetches();
}

OvFetchManager::Record OvFetchManager::serverDataForURL(std::string_view url) const {
    // A cached copy is found before a queued one. The whole URL must be equal, so a queried form
    // is a different record here, unlike in clearUrl.
    for (const Records* records : {&_permanentDataCache, &_temporaryDataCache, &_fetchQueue})
        for (const auto& record : *records)
            if (record->url() && *record->url() == url)
                return record;
    return nullptr;
}

OvFetchManager::Record OvFetchManager::queuedServerDataForURL(std::string_view url) const {
    for (const auto& record : _fetchQueue)
        if (record->url() && *record->url() == url)
            return record;
    return nullptr;
}

OvFetchManager::CacheStatus OvFetchManager::statusForURL(std::string_view url) const {
    auto has = [url](const Records& records) {
        return std::any_of(records.begin(), records.end(), [url](const Record& record) {
            return record->url() && *record->url() == url;
        });
    };
    // A URL that is only queued reports NotCached; the queue matters once a copy is cached.
    if (!has(_permanentDataCache) && !has(_temporaryDataCache))
        return NotCached;
    return has(_fetchQueue) ? CachedAndQueued : Cached;
}

void OvFetchManager::prefetchURL(const std::string& url) {
    // A stale cached record is queued itself, so it sits in a cache and in the queue at once, and
    // the old copy can be used until the transfer ends.
    if (auto record = serverDataForURL(url)) {
        if (!record->freshThisSession())
            queueServerData(record, kPrefetchPriority, 0);
        return;
    }
    queueServerData(std::make_shared<OvUIDescription>(url, 0, 0), kPrefetchPriority, 0);
}

void OvFetchManager::startFetching() {
    _isFetching = true;
    // With the flag set first, the save at the start of this pass writes at once, unless a write
    // is already pending.
    processOutstandingFetches();
}

void OvFetchManager::stopFetching() {
    _isFetching = false;
    auto queue = std::move(_fetchQueue);
    // A moved-from vector is only promised to be valid, not empty.
    _fetchQueue.clear();
    for (const auto& record : queue)
        record->clearDelegate();
    cancelWriteToFileTimer();
}

// The caches ------------------------------------------------------------------------------

template <typename Match> bool OvFetchManager::removeMatching(Records& records, Match match) {
    bool removed = false;
    Records kept;
    kept.reserve(records.size());
    // Holds the removed records alive until their transfers are cancelled below.
    Records dropped;
    for (const auto& record : records)
        (match(*record) ? dropped : kept).push_back(record);
    if (!dropped.empty()) {
        removed = true;
        // Only the permanent cache goes to the file, so only a loss there raises the generation.
        // The list is told by its address, which means callers must pass the member itself and not
        // a copy.
        if (&records == &_permanentDataCache)
            permanentCacheChanged();
    }
    records = std::move(kept);
    // Cancelled after the array is whole again: cancelling never reports, but keeps the
    // order of events plain.
    for (const auto& record : dropped)
        record->clearDelegate();
    return removed;
}

void OvFetchManager::clearUrl(std::string_view url, Records& records) {
    removeMatching(records, [url](const OvAbstractServerData& record) {
        // No lookup by URL can find such a record, so any clearing takes it along.
        if (!record.url())
            return true;
        // The URL, its queried forms and the pages under it: "…/a" takes "…/a?x=1" and
        // "…/a/b.ouid" along, never "…/ab.ouid".
        std::string_view own = *record.url();
        if (own == url)
            return true;
        // An empty URL stops here, before back() is called on it. The size test makes sure that a
        // character follows the prefix, which the next test reads.
        if (url.empty() || own.size() <= url.size() || own.substr(0, url.size()) != url)
            return false;
        // After a closing slash everything that follows lies under the URL: "…/a/" takes
        // "…/a/b.ouid" with no look at the next character.
        return url.back() == '/' || own[url.size()] == '?' || own[url.size()] == '/';
    });
}

void OvFetchManager::clearUrlFromCache(std::string_view url) {
    clearUrl(url, _permanentDataCache);
    clearUrl(url, _temporaryDataCache);
}

void OvFetchManager::clearUrlFromFetchQueue(std::string_view url) {
    clearUrl(url, _fetchQueue);
}

void OvFetchManager::clearUnwantedItemsFromCache(Records& records) {
    removeMatching(records, [](const OvAbstractServerData& record) {
        // The words are searched for anywhere in the URL, so a path before them or a query after
        // them does not matter.
        return !(isBaseDataPage(record) || contains(record.url(), kAdvertImageWord) ||
                 contains(record.url(), kSplashPageWord));
    });
}

void OvFetchManager::clearDataWithCompleteClean(bool complete) {
    if (complete) {
        // Emptying an already empty cache is no change and should not cause a write.
        if (!_permanentDataCache.empty())
            permanentCacheChanged();
        // Replaced without removeMatching, so no transfer is cancelled: a cached record that is
        // also queued leaves the cache but is still fetched.
        _permanentDataCache = Records();
        _temporaryDataCache = Records();
        _permanentDataCache.reserve(15);
        _temporaryDataCache.reserve(15);
    } else {
        clearUnwantedItemsFromCache(_permanentDataCache);
        clearUnwantedItemsFromCache(_temporaryDataCache);
    }
}

bool OvFetchManager::imageDataShouldBeInPermanentCache(const OvAbstractServerData& record) {
    // Both are needed: the record's own flag and the advert word in its URL.
    return record.placeInPermanentCache() && contains(record.url(), kAdvertImageWord);
}

void OvFetchManager::addToCache(Records& cache, const Record& record) {
    // Compares objects, not URLs, and looks in both caches, so one record is never filed twice. A
    // permanent advert image whose transfer brought nothing new is offered to the temporary cache
    // by fileRecord, found here, and stays where it is.
    bool already = std::any_of(_permanentDataCache.begin(), _permanentDataCache.end(),
                               [&](const Record& r) { return r == record; }) ||
                   std::any_of(_temporaryDataCache.begin(), _temporaryDataCache.end(),
                               [&](const Record& r) { return r == record; });
    if (already)
        return;
    cache.push_back(record);
    if (&cache == &_permanentDataCache)
        permanentCacheChanged();
}

void OvFetchManager::fileRecord(const Record& record, bool fromNewData) {
    int kind = record->dataType();
    if (kind == kPage) {
        // A page marked not to be cached is still announced, but finishedWithSuccess has by then
        // cleared older copies of its URL if new data came.
        if (!record->doNotCache())
            addToCache(isBaseDataPage(*record) ? _permanentDataCache : _temporaryDataCache, record);
    } else if (kind == kImage) {
        addToCache(fromNewData && imageDataShouldBeInPermanentCache(*record) ? _permanentDataCache
                                                                             : _temporaryDataCache,
                   record);
    } else if (fromNewData && kind >= 6 && kind <= 17) {
        // These kinds are filed only when new data came. A kind that fits none of the branches is
        // not cached at all.
        addToCache(_temporaryDataCache, record);
    }
}

// Transfers -------------------------------------------------------------------------------

void OvFetchManager::processOutstandingFetches() {
    // Saving comes before the early returns, so a change is noticed even when the queue is empty
    // or the network is not ready.
    writeToFile();
    if (_fetchQueue.empty())
        return;
    // The stable sort leaves records that compare equal in the order they were queued.
    std::stable_sort(_fetchQueue.begin(), _fetchQueue.end(),
                     [](const Record& a, const Record& b) { return a->fetchComparator(*b) < 0; });
    auto& session = OvPrivateSession::sharedInstance();
    // Started before the readiness test: when the network is not ready, the change notification is
    // what brings the queue back to life.
    if (auto reachability = session.getReachability())
        reachability->startNotifier();
    if (!session.isReadyForNetworkTransfers())
        return;
    // A transfer that cannot start reports at once and re-enters here, changing the queue:
    // walk a copy, and skip what has left the queue meanwhile.
    // A first attempt above priority 10 that runs or starts takes one of the budget's six,
    // however long its transfer takes (a slow host holds its slots until the transfers' own
    // limits end them); a second attempt is no longer eligible and runs outside them.
    int budget = kTransferBudget;
    Records walk = _fetchQueue;
    for (const auto& record : walk) {
        if (std::find(_fetchQueue.begin(), _fetchQueue.end(), record) == _fetchQueue.end())
            continue;
        // Two attempts are used up. The record stays queued until queueServerData or
        // reachabilityChanged sets its count back to 0.
        if (record->networkOpAttemptCount() > 1)
            continue;
        if (budget <= 0 && !unbudgeted(record->fetchPriority()))
            continue;
        // Running records count too, hence the decrement before the next test. Records at priority
        // 10 or below are not held back but do use the budget: two posts ahead of eight prefetches
        // leave 4, so four prefetches start and four wait for a later pass.
        --budget;
        if (record->networkOpInProgress())
            continue;
        if (record->postData())
            record->initiatePostWithDelegate(this);
        else
            record->initiateGetWithDelegate(this);
    }
}

void OvFetchManager::reachabilityChanged() {
    // A running transfer is not disturbed, as the pass skips records in progress.
    for (const auto& record : _fetchQueue)
        record->setNetworkOpAttemptCount(0);
    processOutstandingFetches();
}

void OvFetchManager::removeFromQueue(const OvAbstractServerData& record) {
    // Matches the object and not the URL, since another post to the same URL may still be waiting.
    _fetchQueue.erase(std::remove_if(_fetchQueue.begin(), _fetchQueue.end(),
                                     [&](const Record& r) { return r.get() == &record; }),
                      _fetchQueue.end());
}

void OvFetchManager::announce(const std::string& url, platform::Value userInfo) {
    // The URL is the notification's name and also an entry in it, so one handler can serve several
    // URLs.
    userInfo.set("url", url);
    platform::NotificationCenter::defaultCenter().post(url, this, std::move(userInfo));
}

void OvFetchManager::serverDataFinishedNetworkOpWithStatus(OvAbstractServerData& record,
                                                           int status) {
    // The queue may hold the last reference; this one keeps the record valid while the steps below
    // remove it.
    auto self = record.shared_from_this();
    std::string url = record.url().value_or("");
    switch (static_cast<NetworkOpStatus>(status)) {
    case NetworkOpStatus::Succeeded:
        finishedWithSuccess(self);
        return;
    case NetworkOpStatus::BadRequest:
        announce(url, platform::Value::dictionary().set("status", static_cast<int>(Failed)));
        return;
    case NetworkOpStatus::Gone:
        // For a challenge start, a 410 is announced as Cached, and its body, if one came, goes
        // straight to the temporary cache without fileRecord's choice by kind.
        if (url.find(kChallengeStartWord) != std::string::npos) {
            if (record.updatedDataAvailable())
                addToCache(_temporaryDataCache, record.serverDataFromUpdatedData());
            announce(url, platform::Value::dictionary().set("status", static_cast<int>(Cached)));
            return;
        }
        // The page is gone: it and its queried forms leave the caches and the queue, by the
        // same rule as every other clearing ("…/a" takes "…/a?x=1" along, not "…/ab.ouid").
        clearUrlFromCache(url);
        // The finished record's own URL matches, so it leaves the queue as well and the next pass
        // does not ask again.
        clearUrlFromFetchQueue(url);
        processOutstandingFetches();
        return;
    default:
        // The first failure is silent and the pass below tries again at once. After the second the
        // record is still queued, so waiters get 2 when an older copy is cached and 0 when none
        // is.
        if (record.networkOpAttemptCount() == 2)
            announce(url, platform::Value::dictionary().set("status",
                                                            static_cast<int>(statusForURL(url))));
        processOutstandingFetches();
        return;
    }
}

void OvFetchManager::finishedWithSuccess(const Record& record) {
    // Waiting for a success keeps the old cache usable while there is no connection. The clearing
    // must come before the filing below, or it would drop what just arrived. It happens once in a
    // manager's life, as the second flag is never set back.
    if (_shouldClearOnInitialConnection && !_haveClearedOnInitialConnection) {
        clearDataWithCompleteClean(true);
        _shouldClearOnInitialConnection = false;
        _haveClearedOnInitialConnection = true;
    }
    std::string announced = record->url().value_or("");
    if (record->updatedDataAvailable()) {
        auto received = record->serverDataFromUpdatedData();
        received->setSourceUrl(record->sourceUrl());
        received->setFreshThisSession(true);
        // Older copies, queried forms included, go first: lookups return the first match and would
        // find the old record, and clearing later would remove the new one.
        if (record->url())
            clearUrlFromCache(*record->url());
        fileRecord(received, true);
        writeToFile();
        announced = received->url().value_or(announced);
    } else if (record->dataAvailable()) {
        // Nothing new came, so the record's own data is still good. The mark keeps prefetchURL
        // from fetching it again in this run.
        record->setFreshThisSession(true);
        fileRecord(record, false);
    }
    // A success without a body (and nothing kept from before) is announced all the same:
    // whoever waits for the URL must hear that the transfer ended.
    removeFromQueue(*record);
    auto info = platform::Value::dictionary();
    // Read after the record left the queue, so CachedAndQueued here means that another record of
    // the same URL is still waiting.
    info.set("status", static_cast<int>(statusForURL(record->url().value_or(""))));
    if (record->postData())
        info.set("waspost", "YES");
    if (record->urlResponse() && record->urlResponse()->url != announced)
        info.set("redirecturl", record->urlResponse()->url);
    if (!announced.empty())
        announce(announced, std::move(info));
    // The finished transfer has freed its place, which this pass can give to the next record.
    processOutstandingFetches();
}

// The cache file --------------------------------------------------------------------------

void OvFetchManager::writeToFile() {
    // A change made while a write is pending is not lost: the generations still differ once that
    // write ends, and the next call sees it.
    if (_fileStuck || _writtenGeneration == _generation || _writePending)
        return;
    if (_isFetching) {
        writeNow();
        return;
    }
    // Stays set from scheduling until the thread's result is taken, so writes do not overlap.
    // Changes within the 3.0 s share one write, since the cache is encoded only when the timer
    // fires.
    _writePending = true;
    std::weak_ptr<bool> alive = _alive;
    _writeToFileTimer =
        platform::Timer::schedule(kWriteDelay, false, [this, alive](platform::Timer&) {
            if (alive.expired())
                return;
            // Without the timer, cancelWriteToFileTimer does nothing, so it cannot clear
            // _writePending while the write is running.
            _writeToFileTimer.reset();
            startBackgroundWrite();
        });
    // What the transfers brought is kept even while the game stands in the background.
    _writeToFileTimer->setContinuesInBackground(true);
}

bool OvFetchManager::writeNow() {
    auto generation = _generation;
    bool written = OvRecordArchive::writeFile(_file, _permanentDataCache, kMaxFileBytes);
    if (written)
        _writtenGeneration = generation;
    else
        platform::Log::write("Fetch cache: the cache file was not written; it is written again "
                             "at the next change");
    return written;
}

void OvFetchManager::startBackgroundWrite() {
    // Assigning to a std::thread that is still joinable would end the program.
    if (_writer.joinable())
        _writer.join();
    // The snapshot is taken here, on the main thread; the thread only writes bytes.
    auto bytes = OvRecordArchive::encode(_permanentDataCache);
    // The generation of the snapshot, not of the moment the write ends: if it is 5 and a change
    // makes it 6 meanwhile, 5 is recorded as written and the next writeToFile saves again.
    _writerGeneration = _generation;
    _writerSucceeded = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<bool> alive = _alive;
    _writer =
        std::thread([file = _file, bytes = std::move(bytes), ok = _writerSucceeded, alive, this] {
            ok->store(OvRecordArchive::writeBytes(file, bytes, kMaxFileBytes));
            // The result is taken on the main thread, where the manager lives, so the token test
            // and the use of `this` cannot race with its destruction.
            platform::RunLoop::main().perform([alive, this] {
                if (!alive.expired())
                    waitForBackgroundWrite();
            });
        });
}

void OvFetchManager::waitForBackgroundWrite() {
    // Reached from the writer's posted task and from callers that wait. Whichever comes second
    // finds nothing to join, unless another write has begun.
    if (!_writer.joinable())
        return;
    _writer.join();
    if (_writerSucceeded && _writerSucceeded->load())
        _writtenGeneration = _writerGeneration;
    else
        platform::Log::write("Fetch cache: the cache file was not written; it is written again "
                             "at the next change");
    _writerSucceeded.reset();
    // Cleared after a failure too, or no later write could be scheduled.
    _writePending = false;
}

bool OvFetchManager::writeToFileNow() {
    cancelWriteToFileTimer();
    // A running write holds an older snapshot: it lands first, then this one over it.
    waitForBackgroundWrite();
    if (_fileStuck)
        return false;
    // If the write just waited for saved the current generation, the file is up to date and no
    // second write is made.
    return _writtenGeneration == _generation || writeNow();
}

void OvFetchManager::cancelWriteToFileTimer() {
    if (!_writeToFileTimer)
        return;
    _writeToFileTimer->invalidate();
    _writeToFileTimer.reset();
    _writePending = false;
}

void OvFetchManager::readFromFile() {
    auto reading = OvRecordArchive::readFile(_file, "Fetch cache", kMaxFileBytes);
    // A file that could be neither read nor moved aside is never written over.
    _fileStuck = reading.status == OvArchiveFile::Status::Stuck;
    Records records;
    // Records without a URL could not be looked up, so they are left out.
    for (auto& record : reading.records)
        if (record->url())
            records.push_back(std::move(record));
    _permanentDataCache = std::move(records);
    permanentCacheChanged();
    // No generation is -1, so the list just read counts as unwritten and the next writeToFile
    // saves it again, unless the file is stuck.
    _writtenGeneration = -1;
}
