#pragma once

#include "ostrana/core/OvAbstractServerData.h"
#include "ostrana/core/OvServerDataHTTPDelegate.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {
class Timer;
struct Notification;
} // namespace platform

/// The records the client must deliver to the service (signed notifications, the push
/// token, analytic records), kept until they are posted, also across restarts, and each
/// delivered once whenever the process is killed:
/// - a scheduled record is in "PostManager" in Documents before `scheduleDataForPost`
///   returns, and so before it is first sent;
/// - a delivered record is out of the file before the queue sends anything else or
///   announces the delivery;
/// - every record carries a delivery id of its own (kept in the file, sent as
///   "x-ostrana-postid" with each attempt), so that a record sent again because the process
///   died between the service's taking it and the file's update is known to the service as
///   the same post.
/// Other changes (attempts, the news flag) are written 3.0 s later, by one write for a
/// burst. Attempt counts are not kept, so a restart retries everything; the records marked
/// not to be cached are not read back.
///
/// Two records post at a time, in the order they were scheduled. A signed notification
/// waits until the interface has been opened once and was last viewed within a day; an
/// analytic record waits for the terms unless the session lets analytics post without them.
/// A failure is retried once at once; after the second the record is announced as given up
/// and waits for `retryAllPosts`, a network change or a restart. Not found and redirected
/// give up at once; 410 removes every record of the URL.
///
/// Each delivery or give-up is announced by a notification named after the record's URL
/// (object: the queue) with "url" and "status" (1 posted, 0 given up).
///
/// Main thread only: the queue is encoded and the DataStore flag stored on the main thread;
/// the delayed writes' bytes are written by a short-lived thread (a temporary file renamed
/// over the old one), the writes that add or remove a record on the main thread at once,
/// after any running delayed write. A failed write is logged and made again at the next
/// change.
class OvAsyncPostManager : public OvServerDataHTTPDelegate {
public:
    using Record = std::shared_ptr<OvAbstractServerData>;
    using Records = std::vector<Record>;

    static constexpr const char* kFileName = "PostManager";
    /// The queue file's cap: room for an analytic record carrying full usage logs.
    static constexpr std::uintmax_t kMaxFileBytes = 8 * 1024 * 1024;
    static constexpr const char* kSeenNewsKey = "PostManager_haveSeenGlobalNews";
    static constexpr double kWriteDelay = 3.0;
    static constexpr int kPostBudget = 2;
    /// A signed notification is sent only while the interface was viewed this recently.
    static constexpr double kNullPostViewedWithinMinutes = 1440;

    static OvAsyncPostManager& sharedInstance();
    static bool hasSharedInstance();
    /// An orderly end: the queue file is written at once, then the queue goes.
    static void releaseSharedInstance();
    /// Drops the queue without writing anything, as when the process is killed (tests).
    static void resetSharedInstance();

    explicit OvAsyncPostManager(std::filesystem::path file);
    ~OvAsyncPostManager() override;
    OvAsyncPostManager(const OvAsyncPostManager&) = delete;
    OvAsyncPostManager& operator=(const OvAsyncPostManager&) = delete;

    void scheduleDataForPost(const Record& record);
    void startPosting();
    /// Passes still run on completions, network changes and the news watch.
    void stopPosting() { _isPosting = false; }
    bool isPosting() const { return _isPosting; }
    void clearData();
    /// Removes every record not in progress whose URL contains `part` (or that has none).
    void clearPostsWithPartialUrlString(std::string_view part);
    void retryAllPosts();
    bool isWaitingForResponsesFromServer() const { return !_serverDataArray.empty(); }
    void removeServerDataFromManagerWithUrl(std::string_view url);

    void processOutstandingData();
    void reachabilityChanged();
    /// The profile page arrived (status 1): news has been seen; the watch stops for good.
    void fetchUpdateNotification(const platform::Notification& notification);

    const Records& queue() const { return _serverDataArray; }
    bool haveSeenGlobalNews() const { return _haveSeenGlobalNews; }

    /// Schedules a write 3.0 s from now unless one is pending. Always true.
    bool writeToFile();
    /// Writes the queue now, on this thread, after any running delayed write; false when
    /// the file could not be written (logged).
    bool writeQueueNow();
    void readFromFile();
    bool isWritePending() const { return _writeToFileTimer != nullptr || _writer.joinable(); }
    /// Waits for a running background write (tests, shutdown).
    void waitForBackgroundWrite();
    const std::filesystem::path& file() const { return _file; }

    void serverDataFinishedNetworkOpWithStatus(OvAbstractServerData& record, int status) override;

private:
    bool eligible(const OvAbstractServerData& record) const;
    /// A well-formed delivery id for the record (a new one when it has none, or a damaged
    /// one from the file).
    static void ensureDeliveryId(OvAbstractServerData& record);
    void announce(const OvAbstractServerData& record, int status);
    void startBackgroundWrite();
    void storeSeenNewsFlag();
    bool writeNow();

    std::filesystem::path _file;
    Records _serverDataArray;
    bool _isPosting = false;
    bool _haveSeenGlobalNews = false;
    bool _fileStuck = false;
    std::string _newsUrl;
    std::shared_ptr<platform::Timer> _writeToFileTimer;
    std::thread _writer;
    std::shared_ptr<std::atomic<bool>> _writerSucceeded;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
