/*
 * Keeps an ordered queue of records in memory, mirrors it to a file, and sends it a few records at
 * a time. Scheduling, completions, network changes and retries all end in
 * `processOutstandingData`, which starts eligible records; each reports back through
 * `serverDataFinishedNetworkOpWithStatus`, which removes, holds or retries it and runs the next
 * pass. Adding or removing a record goes through `writeQueueNow`, while lesser changes go through
 * the delayed `writeToFile`. Both paths join a running writer thread first, so that snapshots
 * reach the disk in order.
 */
#include "ostrana/core/OvAsyncPostManager.h"

#include "ostrana/core/NetworkOpStatus.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvRecordArchive.h"
#include "ostrana/core/OvServiceSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Uuid.h"
#include "platform/net/Reachability.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr int kAnalytic = static_cast<int>(ServerDataType::Analytic);
constexpr int kNullPost = static_cast<int>(ServerDataType::NullPost);

std::mutex instanceMutex;
std::unique_ptr<OvAsyncPostManager> instancePointer;

// Both times are in Unix seconds, hence the conversion from the platform's absolute time. A view
// 600 seconds ago gives 10.0.
double minutesSinceInterfaceViewed() {
    double nowUnix = platform::Clock::unixFromAbsolute(platform::Clock::current().absoluteTime());
    return (nowUnix - OvPrivateSession::sharedInstance().lastViewedOstranaTimestamp()) / 60.0;
}

} // namespace

// The shared queue ------------------------------------------------------------------------

OvAsyncPostManager& OvAsyncPostManager::sharedInstance() {
    std::lock_guard lock(instanceMutex);
    if (!instancePointer)
        instancePointer =
            std::make_unique<OvAsyncPostManager>(platform::Paths::documents() / kFileName);
    return *instancePointer;
}

bool OvAsyncPostManager::hasSharedInstance() {
    std::lock_guard lock(instanceMutex);
    return instancePointer != nullptr;
}

void OvAsyncPostManager::releaseSharedInstance() {
    // The instance is moved out under the lock, but the writes and the destructor run after the
    // lock is released, so they do not hold up or deadlock other users of `instanceMutex`.
    std::unique_ptr<OvAsyncPostManager> manager;
    {
        std::lock_guard lock(instanceMutex);
        manager = std::move(instancePointer);
    }
    if (!manager)
        return;
    // What changed in the last seconds is kept too: a record whose delivery was heard must
    // not come back at the next start.
    manager->waitForBackgroundWrite();
    // A pending timer means there are changes no write has picked up yet. Without one, the
    // background write just joined was the latest. A stuck file has no timer either, which keeps
    // `writeNow` from writing over it here.
    if (manager->_writeToFileTimer) {
        manager->_writeToFileTimer->invalidate();
        manager->_writeToFileTimer.reset();
        manager->storeSeenNewsFlag();
        manager->writeNow();
    }
}

void OvAsyncPostManager::resetSharedInstance() {
    // Declared outside the locked block so that the destructor runs after the lock is released.
    // The destructor cancels a pending delayed write instead of performing it.
    std::unique_ptr<OvAsyncPostManager> manager;
    {
        std::lock_guard lock(instanceMutex);
        manager = std::move(instancePointer);
    }
}

OvAsyncPostManager::OvAsyncPostManager(std::filesystem::path file) : _file(std::move(file)) {
    // Must come first: it loads the news flag that decides whether the watch below is needed.
    readFromFile();
    auto& center = platform::NotificationCenter::defaultCenter();
    if (!_haveSeenGlobalNews) {
        if (auto base = OvServiceSettings::liteBaseUrl()) {
            _newsUrl = *base + "profile.ouid";
            center.addObserver(this, _newsUrl, [this](const platform::Notification& n) {
                fetchUpdateNotification(n);
            });
        }
    }
    center.addObserver(this, platform::Reachability::kChangedNotification,
                       [this](const platform::Notification&) { reachabilityChanged(); });
}

OvAsyncPostManager::~OvAsyncPostManager() {
    *_alive = false;
    // The observers capture `this`, so they must be gone before the members are.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (_writeToFileTimer)
        _writeToFileTimer->invalidate();
    // Destroying a `std::thread` that is still joinable ends the process.
    if (_writer.joinable())
        _writer.join();
    // Records can outlive the queue through other owners, so those still reporting here are
    // detached. A record that has since been given another delegate is left alone.
    for (const auto& record : _serverDataArray)
        if (record->httpDelegate() == this)
            record->clearDelegate();
}

// The queue -------------------------------------------------------------------------------

void OvAsyncPostManager::scheduleDataForPost(const Record& record) {
    if (!record)
        return;
    ensureDeliveryId(*record);
    _serverDataArray.push_back(record);
    // On disk before it can be sent: a kill from here on loses nothing.
    writeQueueNow();
    // While posting is off, the record simply waits in the queue and on disk for a later pass.
    if (_isPosting)
        processOutstandingData();
    // Stores the news flag as well, and gives the queue a second chance on disk if the immediate
    // write failed. It does nothing when the pass above has already scheduled a write.
    writeToFile();
}

// Checks length and characters only. An id that passes is never replaced, because the service
// recognises a repeated post by it; an id of 35 characters, for instance, is replaced by a new
// one.
void OvAsyncPostManager::ensureDeliveryId(OvAbstractServerData& record) {
    const auto& id = record.deliveryId();
    bool wellFormed = id && id->size() == 36 &&
                      id->find_first_not_of("0123456789ABCDEFabcdef-") == std::string::npos;
    if (!wellFormed)
        record.setDeliveryId(platform::Uuid::make());
}

void OvAsyncPostManager::startPosting() {
    _isPosting = true;
    processOutstandingData();
}

void OvAsyncPostManager::clearData() {
    stopPosting();
    // Detached first, so that a post still under way cannot report into the emptied queue and
    // start another pass.
    for (const auto& record : _serverDataArray)
        if (record->httpDelegate() == this)
            record->clearDelegate();
    _serverDataArray = Records();
    writeQueueNow();
}

void OvAsyncPostManager::clearPostsWithPartialUrlString(std::string_view part) {
    // An empty `part` is found in every URL, so it clears everything that is not in progress.
    auto removed = std::erase_if(_serverDataArray, [part](const Record& record) {
        return !record->networkOpInProgress() &&
               (!record->url() || record->url()->find(part) != std::string::npos);
    });
    if (removed > 0)
        writeQueueNow();
}

void OvAsyncPostManager::retryAllPosts() {
    for (const auto& record : _serverDataArray)
        record->setNetworkOpAttemptCount(0);
    writeToFile();
    processOutstandingData();
}

// Unlike the partial match above, this needs the whole URL and also takes records in progress.
// `removed` keeps them alive after they leave the queue, so that they can still be detached.
void OvAsyncPostManager::removeServerDataFromManagerWithUrl(std::string_view url) {
    Records removed;
    std::erase_if(_serverDataArray, [&](const Record& record) {
        bool match = record->url() && *record->url() == url;
        if (match)
            removed.push_back(record);
        return match;
    });
    for (const auto& record : removed)
        if (record->networkOpInProgress() && record->httpDelegate() == this)
            record->clearDelegate();
    if (!removed.empty())
        writeQueueNow();
}

// Says whether a record may be sent now; a refused record stays queued and is asked again at the
// next pass. With an attempt count of 1 it may go again, with 2 it is held until the count is
// reset. For a signed notification, a view 1500 minutes ago is too old against the limit of 1440.
bool OvAsyncPostManager::eligible(const OvAbstractServerData& record) const {
    if (record.networkOpAttemptCount() > 1)
        return false;
    if (record.dataType() == kNullPost &&
        !(OvLoginHandler::sharedInstance().hasActivatedUI() &&
          minutesSinceInterfaceViewed() <= kNullPostViewedWithinMinutes))
        return false;
    if (record.dataType() == kAnalytic && !OvLoginHandler::sharedInstance().isUserTOSAccepted() &&
        !OvPrivateSession::sharedInstance().alwaysPostAnalytics())
        return false;
    return true;
}

// Runs one pass over the queue. It may be called at any time and as often as wanted: the session's
// settings can stop it before it does anything, and records already in progress are not started
// again.
void OvAsyncPostManager::processOutstandingData() {
    auto& session = OvPrivateSession::sharedInstance();
    if (session.valueForWorkaroundSetting(OvPrivateSession::AvoidBackgroundActivity) == "YES")
        return;
    if (!session.isReadyForNetworkTransfers())
        return;
    writeToFile();
    if (_serverDataArray.empty())
        return;
    // Started before any post, so that a network change after a failed attempt is heard and resets
    // the attempt counts.
    if (auto reachability = session.getReachability())
        reachability->startNotifier();
    // A post that cannot start reports at once and re-enters here: walk a copy, and skip
    // what has left the queue meanwhile.
    int budget = kPostBudget;
    Records walk = _serverDataArray;
    for (const auto& record : walk) {
        if (budget < 1)
            break;
        if (std::find(_serverDataArray.begin(), _serverDataArray.end(), record) ==
            _serverDataArray.end())
            continue;
        if (!eligible(*record))
            continue;
        // A record in progress spends budget too. With A in progress and eligible, B held back,
        // and C and D waiting, A takes one, B none and C the last, so D waits for a later pass.
        --budget;
        if (!record->networkOpInProgress())
            record->initiatePostWithDelegate(this);
    }
}

// The notification's content is not consulted, so any reported change, even a loss of the network,
// gives every record fresh attempts.
void OvAsyncPostManager::reachabilityChanged() {
    for (const auto& record : _serverDataArray)
        record->setNetworkOpAttemptCount(0);
    processOutstandingData();
}

void OvAsyncPostManager::fetchUpdateNotification(const platform::Notification& notification) {
    const auto& status = notification.userInfo["status"];
    if (!status.isNumber() || status.intValue() != OvFetchManager::Cached)
        return;
    _haveSeenGlobalNews = true;
    writeToFile();
    // Removes only the observer for the news URL; the one for network changes stays.
    platform::NotificationCenter::defaultCenter().removeObserver(this, _newsUrl);
    processOutstandingData();
}

void OvAsyncPostManager::announce(const OvAbstractServerData& record, int status) {
    if (!record.url())
        return;
    platform::NotificationCenter::defaultCenter().post(
        *record.url(), this,
        platform::Value::dictionary().set("url", *record.url()).set("status", status));
}

void OvAsyncPostManager::serverDataFinishedNetworkOpWithStatus(OvAbstractServerData& record,
                                                               int status) {
    // The queue may hold the last reference, and the record is still used after it is erased. This
    // requires that the record is owned by a `shared_ptr`.
    auto keep = record.shared_from_this();
    switch (static_cast<NetworkOpStatus>(status)) {
    case NetworkOpStatus::Succeeded:
        std::erase_if(_serverDataArray, [&](const Record& r) { return r.get() == &record; });
        // Off the disk before anything else is sent or told: a kill from here on never
        // sends it again.
        writeQueueNow();
        announce(record, 1);
        processOutstandingData();
        return;
    case NetworkOpStatus::NotFound:
    case NetworkOpStatus::Redirected:
        // Sets the count to its limit, so that the check after the switch announces the give-up
        // and `eligible` refuses the record from then on.
        record.setNetworkOpAttemptCount(2);
        break;
    case NetworkOpStatus::Gone:
        if (record.url()) {
            // The finished record has this URL too, so it is removed along with the others.
            removeServerDataFromManagerWithUrl(*record.url());
        } else {
            std::erase_if(_serverDataArray, [&](const Record& r) { return r.get() == &record; });
            writeQueueNow();
        }
        break;
    default:
        break;
    }
    // A first failure leaves the count below 2, so nothing is announced and the pass below may
    // send the record again at once.
    if (record.networkOpAttemptCount() == 2)
        announce(record, 0);
    processOutstandingData();
}

// The queue file --------------------------------------------------------------------------

bool OvAsyncPostManager::writeToFile() {
    // The delay runs from the first change and is not extended by later ones: changes at 0, 1 and
    // 2 seconds share the write at 3.0, and one at 3.5 is written at 6.5. A stuck file gets no
    // timer, so it is never overwritten.
    if (_writeToFileTimer || _fileStuck)
        return true;
    std::weak_ptr<bool> alive = _alive;
    _writeToFileTimer =
        platform::Timer::schedule(kWriteDelay, false, [this, alive](platform::Timer&) {
            if (alive.expired())
                return;
            // Cleared before the snapshot is taken, so that a later change can schedule a write of
            // its own.
            _writeToFileTimer.reset();
            startBackgroundWrite();
        });
    // What the transfers brought is kept even while the game stands in the background.
    _writeToFileTimer->setContinuesInBackground(true);
    return true;
}

// The flag lives in the DataStore, not in the queue file, so it needs this separate write.
void OvAsyncPostManager::storeSeenNewsFlag() {
    auto& store = OvDataStore::sharedInstance();
    store.dictionary().set(kSeenNewsKey, _haveSeenGlobalNews);
    store.writeToFile();
}

bool OvAsyncPostManager::writeQueueNow() {
    if (_fileStuck)
        return false;
    // A delayed write still running holds an older snapshot: it lands first.
    waitForBackgroundWrite();
    return writeNow();
}

// Does not test `_fileStuck` or wait for the writer thread; callers must have dealt with both. On
// failure the queue in memory is unchanged.
bool OvAsyncPostManager::writeNow() {
    bool written = OvRecordArchive::writeFile(_file, _serverDataArray, kMaxFileBytes);
    if (!written)
        platform::Log::write("Post queue: the queue file was not written; it is written again "
                             "at the next change");
    return written;
}

void OvAsyncPostManager::startBackgroundWrite() {
    // Assigning to a `std::thread` that is still joinable ends the process, so the previous writer
    // is joined first.
    waitForBackgroundWrite();
    // The snapshot and the DataStore flag are taken here, on the main thread; the thread
    // only writes bytes.
    storeSeenNewsFlag();
    auto bytes = OvRecordArchive::encode(_serverDataArray);
    _writerSucceeded = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<bool> alive = _alive;
    _writer =
        std::thread([file = _file, bytes = std::move(bytes), ok = _writerSucceeded, alive, this] {
            // The thread works on its own copies of the path, the bytes and the result flag. It
            // uses `this` only in the block sent to the main run loop, and there only after
            // checking that the queue still exists.
            ok->store(OvRecordArchive::writeBytes(file, bytes, kMaxFileBytes));
            platform::RunLoop::main().perform([alive, this] {
                if (!alive.expired())
                    waitForBackgroundWrite();
            });
        });
}

void OvAsyncPostManager::waitForBackgroundWrite() {
    if (!_writer.joinable())
        return;
    // The result is read only after the join, when the thread has certainly stored it.
    _writer.join();
    if (_writerSucceeded && !_writerSucceeded->load())
        platform::Log::write("Post queue: the queue file was not written; it is written again "
                             "at the next change");
    _writerSucceeded.reset();
}

void OvAsyncPostManager::readFromFile() {
    auto reading = OvRecordArchive::readFile(_file, "Post queue", kMaxFileBytes);
    // Remembered for the whole run: it blocks both delayed and immediate writes, so the file that
    // could not be moved aside is left as it is.
    _fileStuck = reading.status == OvArchiveFile::Status::Stuck;
    const auto& flag = OvDataStore::sharedInstance().dictionary()[kSeenNewsKey];
    if (flag.isNumber())
        _haveSeenGlobalNews = flag.boolValue();
    // Records that must not outlive the run (push tokens, page posts) are not resumed, nor
    // entries that lost their address.
    Records records;
    // Skipped records are dropped from memory only; they leave the file when the queue is next
    // written.
    for (auto& record : reading.records)
        if (record->url() && !record->doNotCache()) {
            ensureDeliveryId(*record);
            records.push_back(std::move(record));
        }
    _serverDataArray = std::move(records);
}
