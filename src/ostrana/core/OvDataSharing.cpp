/*
 * Brings the records of several stores to one shared identity. Construction registers each store,
 * resolves once with what is readable and starts the waiting timer. A store's ready notification
 * runs the resolve again, in which stores are read, merged and written back where they differ, and
 * then announces the update. The mutex covers only the merged record; the list of stores has no
 * lock.
 */
#include "ostrana/core/OvDataSharing.h"

#include "ostrana/core/OvCloudDataSharingStore.h"
#include "ostrana/core/OvCookieDataSharingStore.h"
#include "ostrana/core/OvKeychainDataSharingStore.h"
#include "ostrana/core/OvLocalDataSharingStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Uuid.h"

#include <map>

using platform::NotificationCenter;

namespace {

std::shared_ptr<OvDataSharingStore> makeStore(std::string_view name) {
    if (name == "OvLocalDataSharingStore")
        return std::make_shared<OvLocalDataSharingStore>();
    if (name == "OvKeychainDataSharingStore")
        return std::make_shared<OvKeychainDataSharingStore>();
    if (name == "OvCookieDataSharingStore")
        return std::make_shared<OvCookieDataSharingStore>();
    if (name == "OvCloudDataSharingStore")
        return std::make_shared<OvCloudDataSharingStore>();
    return nullptr;
}

} // namespace

OvDataSharing::OvDataSharing(std::optional<std::vector<Entry>> implementations) {
    _dssImplArray.reserve(4);
    if (!implementations) {
        // Counts as a wait already over, so isUpdated is true although nothing was resolved.
        _timerHasExpired = true;
        return;
    }
    for (auto& entry : *implementations) {
        if (auto* name = std::get_if<std::string>(&entry))
            injectImplementationString(*name);
        else
            injectImplementation(std::get<std::shared_ptr<OvDataSharingStore>>(entry));
    }
    // All stores are registered by now, so the first merge sees each record that can already be
    // read. Late stores join through their notification.
    resolveDssImplementations();
    _startupTimer = platform::Timer::schedule(
        kStartupWait, false, [this](platform::Timer&) { dssStartupTimerExpired(); });
}

// The timer and the observers call back into this object, so both are ended here. The timer is
// already gone if it has fired.
OvDataSharing::~OvDataSharing() {
    if (_startupTimer)
        _startupTimer->invalidate();
    NotificationCenter::defaultCenter().removeObserver(this);
}

void OvDataSharing::injectImplementation(std::shared_ptr<OvDataSharingStore> store) {
    if (!store)
        return;
    // Taken before the move below empties the pointer.
    const OvDataSharingStore* sender = store.get();
    _dssImplArray.push_back(std::move(store));
    NotificationCenter::defaultCenter().addObserver(
        this, OvDataSharingStore::kStoreReadyNotification,
        [this](const platform::Notification& n) { dssImplementationUpdated(n); }, sender);
}

void OvDataSharing::injectImplementationString(std::string_view className) {
    injectImplementation(makeStore(className));
}

void OvDataSharing::dssImplementationUpdated(const platform::Notification& notification) {
    for (const auto& store : _dssImplArray) {
        if (store.get() == notification.object) {
            resolveDssImplementations();
            NotificationCenter::defaultCenter().post(kUpdatedNotification, this);
            return;
        }
    }
}

// Only ends the wait: it announces the update without resolving again, so listeners get the record
// merged so far.
void OvDataSharing::dssStartupTimerExpired() {
    _startupTimer.reset();
    _timerHasExpired = true;
    NotificationCenter::defaultCenter().post(kUpdatedNotification, this);
}

bool OvDataSharing::isUpdated() const {
    if (_timerHasExpired)
        return true;
    // With an empty list the loop finds nothing unready, so the answer is true.
    for (const auto& store : _dssImplArray)
        if (!store->isReady())
            return false;
    return true;
}

std::optional<std::string> OvDataSharing::uuid() const {
    std::lock_guard lock(_resolvedMutex);
    return _resolvedDataSharingStore ? _resolvedDataSharingStore->uuid : std::nullopt;
}

std::optional<OvDataSharingData> OvDataSharing::resolvedData() const {
    std::lock_guard lock(_resolvedMutex);
    return _resolvedDataSharingStore;
}

void OvDataSharing::resolveDssImplementations() {
    if (_dssImplArray.empty())
        return;
    // Remembers what each store held, so that the second loop can tell which stores need a write.
    // Its key is the class name, which also sets the merge order.
    std::map<std::string, OvDataSharingData> noted;
    std::optional<OvDataSharingData> working;
    for (const auto& store : _dssImplArray) {
        auto record = store->dataFromStore();
        if (!record)
            continue;
        // The first record found is the starting point. It is merged with itself below, which
        // changes nothing because ties keep the present values.
        if (!working)
            working = *record;
        noted[store->className()] = std::move(*record);
    }
    // A fresh identifier is made only when no store returned a record. Replacing it in other cases
    // would lose the player's shared identity.
    if (!working)
        working = newDataSharingStore();
    for (const auto& [name, record] : noted)
        working->mergeWithSharingStore(record);
    for (const auto& store : _dssImplArray) {
        auto it = noted.find(store->className());
        // Compared in the form the store can keep: a store without cookies would otherwise differ
        // each time and be rewritten on each resolve.
        OvDataSharingData kept = working->forStore(store->keepsCookies());
        bool same = it != noted.end() && it->second.isEqual(kept);
        // A store that is not ready is passed over; its ready notification brings another resolve,
        // which writes it then.
        if (!same && store->isReady())
            store->putDataToStore(kept);
    }
    // Locked only for the hand-over, so readers on other threads do not wait for the stores' reads
    // and writes.
    std::lock_guard lock(_resolvedMutex);
    _resolvedDataSharingStore = std::move(working);
}

void OvDataSharing::clearStoreData() {
    for (const auto& store : _dssImplArray)
        store->clearDataFromStore();
}

OvDataSharingData OvDataSharing::newDataSharingStore() {
    OvDataSharingData record;
    record.uuid = getUUID();
    record.uuidTimestamp = platform::Value::Date{platform::Clock::current().absoluteTime()};
    return record;
}

std::string OvDataSharing::getUUID() {
    return platform::Uuid::make();
}
