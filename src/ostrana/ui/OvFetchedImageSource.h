#pragma once

#include "ostrana/ui/OvRemoteImageSource.h"

/// The service's images as skinned views draw them: image records of the shared fetch
/// manager, fetched through its queue and announced by its completion notices.
class OvFetchedImageSource : public OvRemoteImageSource {
public:
    /// The process's one source, made on first use.
    static OvFetchedImageSource& sharedInstance();

    std::shared_ptr<const platform::Image> heldImageForURL(const std::string& url) override;
    /// The fetch manager keeps images in the cache its own rule chooses.
    void queueImageFetch(const std::string& url, bool permanentCache, int priority,
                         int subPriority) override;
    const void* notificationObject() const override;
};
