#pragma once

#include "platform/graphics/Image.h"

#include <memory>
#include <string>

/// What skinned views need of the fetch manager for an image that lives on the service:
/// the image if it is already held, a request to fetch it, and the object that posts the
/// completion notices (named by the image's address, posted on the main thread).
///
/// The fetch manager implements this and installs itself; until it does, no source is
/// installed and remote images show their placeholder without being fetched.
class OvRemoteImageSource {
public:
    virtual ~OvRemoteImageSource() = default;

    /// The image of an image record held for the address; null when none is held or its
    /// bytes make no image.
    virtual std::shared_ptr<const platform::Image> heldImageForURL(const std::string& url) = 0;
    /// Queues the fetch of an image record for the address, unless the source already holds
    /// one for it (fetched, on its way, or given up).
    virtual void queueImageFetch(const std::string& url, bool permanentCache, int priority,
                                 int subPriority) = 0;
    /// The object of the completion notices.
    virtual const void* notificationObject() const = 0;

    /// The installed source (not owned), or null.
    static OvRemoteImageSource* installed();
    static void install(OvRemoteImageSource* source);
};
