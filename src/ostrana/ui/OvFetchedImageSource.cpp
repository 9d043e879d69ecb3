#include "ostrana/ui/OvFetchedImageSource.h"

#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvImageData.h"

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

void OvFetchedImageSource::queueImageFetch(const std::string& url, bool permanentCache,
                                           int priority, int subPriority) {
    auto& manager = OvFetchManager::sharedInstance();
    // A record held for the address, in a cache or in the queue, is left as it is: queueing
    // it again would give a failed one a fresh pair of attempts at every drawing.
    if (manager.serverDataForURL(url))
        return;
    auto record = std::make_shared<OvImageData>(url);
    record->setPlaceInPermanentCache(permanentCache);
    manager.queueServerData(record, priority, subPriority);
}

const void* OvFetchedImageSource::notificationObject() const {
    return &OvFetchManager::sharedInstance();
}
