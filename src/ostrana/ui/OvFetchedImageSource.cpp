#include "ostrana/ui/OvFetchedImageSource.h"

#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvImageData.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"

#include <algorithm>

namespace {

double nowOnTheClock() {
    return platform::Clock::current().absoluteTime();
}

// The record's fetch has ended for good without an image: given up after its attempts, or
// kept with bytes that make none.
bool endedWithoutImage(OvAbstractServerData& record) {
    if (record.networkOpInProgress())
        return false;
    if (record.networkOpAttemptCount() > 1 && !record.dataAvailable() &&
        record.receivedData().empty())
        return true;
    auto image = dynamic_cast<OvImageData*>(&record);
    return image && !image->receivedData().empty() && !image->imageDataAsUIImage();
}

} // namespace

OvFetchedImageSource& OvFetchedImageSource::sharedInstance() {
    static OvFetchedImageSource source;
    return source;
}

std::shared_ptr<const platform::Image>
OvFetchedImageSource::heldImageForURL(const std::string& url) {
    auto record = std::dynamic_pointer_cast<OvImageData>(
        OvFetchManager::sharedInstance().serverDataForURL(url));
    return record ? record->imageDataAsUIImage() : nullptr;
}

void OvFetchedImageSource::queueImageFetch(const std::string& url, bool, int priority,
                                           int subPriority) {
    auto& manager = OvFetchManager::sharedInstance();
    auto record = manager.serverDataForURL(url);
    double now = nowOnTheClock();
    if (record && !_failedAt.contains(url) && endedWithoutImage(*record))
        rememberFailure(url, now);
    if (auto failed = _failedAt.find(url); failed != _failedAt.end()) {
        if (now - failed->second < kFailureMemorySeconds)
            return;
        _failedAt.erase(failed);
    }
    if (!record)
        record = std::make_shared<OvImageData>(url);
    manager.queueServerData(record, priority, subPriority);
}

const void* OvFetchedImageSource::notificationObject() const {
    return &OvFetchManager::sharedInstance();
}

bool OvFetchedImageSource::isRememberedFailure(const std::string& url) const {
    auto failed = _failedAt.find(url);
    return failed != _failedAt.end() && nowOnTheClock() - failed->second < kFailureMemorySeconds;
}

void OvFetchedImageSource::rememberFailure(const std::string& url, double now) {
    if (_failedAt.size() >= kMaxRememberedFailures) {
        auto oldest =
            std::min_element(_failedAt.begin(), _failedAt.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        _failedAt.erase(oldest);
    }
    _failedAt[url] = now;
    platform::Log::write("Ostrana: the image " + url +
                         " could not be had; not asked for again for " +
                         std::to_string(static_cast<int>(kFailureMemorySeconds)) + " s");
}
