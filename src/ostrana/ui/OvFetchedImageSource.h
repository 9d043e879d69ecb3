#pragma once

#include "ostrana/ui/OvRemoteImageSource.h"

#include <string>

/// The service's images as skinned views draw them: image records of the shared fetch
/// manager, fetched through its queue and announced by its completion notices.
///
/// A view asks for its image at every drawing while it has none. Only an address the
/// manager holds no record for is queued: one waiting or running, one given up after its
/// second attempt (it waits in the queue until it is queued again by address or the network
/// changes) and one whose bytes make no image (it stays in the cache) are not fetched again
/// however often the view is drawn.
class OvFetchedImageSource : public OvRemoteImageSource {
public:
    /// The process's one source, made on first use.
    static OvFetchedImageSource& sharedInstance();

    std::shared_ptr<const platform::Image> heldImageForURL(const std::string& url) override;
    /// The new record is marked for the permanent cache when `permanentCache` is set; the
    /// fetch manager files it there when its own rule agrees (the global advert image), so
    /// that it is at hand after a restart.
    void queueImageFetch(const std::string& url, bool permanentCache, int priority,
                         int subPriority) override;
    const void* notificationObject() const override;
};
