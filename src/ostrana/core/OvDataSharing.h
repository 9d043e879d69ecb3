#pragma once

#include "ostrana/core/OvDataSharingData.h"
#include "ostrana/core/OvDataSharingStore.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {
class Timer;
struct Notification;
} // namespace platform

/// Resolves the player's shared identity from several stores: reads every store's record,
/// merges them (the oldest identifier wins, the newest session cookies win), keeps the
/// result and writes it to every ready store whose record differs.
///
/// Made from a list of stores and store class names ("OvLocalDataSharingStore",
/// "OvKeychainDataSharingStore", "OvCookieDataSharingStore", "OvCloudDataSharingStore").
/// It is updated once every store is ready or 4.0 s after it was made; each store that
/// turns ready later makes it resolve again and post `kUpdatedNotification`.
///
/// Main thread only; the merged record is guarded so that other threads may read it.
class OvDataSharing {
public:
    using Entry = std::variant<std::shared_ptr<OvDataSharingStore>, std::string>;

    static constexpr const char* kUpdatedNotification = "KOvDataSharingUpdated";
    static constexpr double kStartupWait = 4.0;

    /// No list: updated at once, nothing resolved and no timer.
    explicit OvDataSharing(std::optional<std::vector<Entry>> implementations);
    ~OvDataSharing();
    OvDataSharing(const OvDataSharing&) = delete;
    OvDataSharing& operator=(const OvDataSharing&) = delete;

    void injectImplementation(std::shared_ptr<OvDataSharingStore> store);
    /// Makes a store of the named kind and injects it; an unknown name injects nothing.
    void injectImplementationString(std::string_view className);

    void dssImplementationUpdated(const platform::Notification& notification);
    void dssStartupTimerExpired();
    bool isUpdated() const;
    std::optional<std::string> uuid() const;
    std::optional<OvDataSharingData> resolvedData() const;
    void resolveDssImplementations();
    /// Every store forgets its record; the merged record stays.
    void clearStoreData();
    const std::vector<std::shared_ptr<OvDataSharingStore>>& stores() const { return _dssImplArray; }

    /// A record with a fresh identifier made now.
    static OvDataSharingData newDataSharingStore();
    static std::string getUUID();

private:
    mutable std::mutex _resolvedMutex;
    std::optional<OvDataSharingData> _resolvedDataSharingStore;
    std::vector<std::shared_ptr<OvDataSharingStore>> _dssImplArray;
    std::atomic<bool> _timerHasExpired{false};
    std::shared_ptr<platform::Timer> _startupTimer;
};
