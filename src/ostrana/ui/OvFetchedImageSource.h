#pragma once

#include "ostrana/ui/OvRemoteImageSource.h"

#include <cstddef>
#include <map>
#include <string>

/// The service's images as skinned views draw them: image records of the shared fetch
/// manager, fetched through its queue and announced by its completion notices.
///
/// An address whose fetch failed for good (the manager gave up after its second attempt) or
/// whose bytes make no image (not a PNG or JPEG, or beyond the pixel caps) is remembered for
/// `kFailureMemorySeconds` on the game's clock: asking for it again meanwhile fetches
/// nothing, since a view asks at every drawing and the answer would be the same.
class OvFetchedImageSource : public OvRemoteImageSource {
public:
    static constexpr double kFailureMemorySeconds = 300;
    /// Failed addresses remembered at once; the oldest is forgotten first.
    static constexpr std::size_t kMaxRememberedFailures = 256;

    /// The process's one source, made on first use.
    static OvFetchedImageSource& sharedInstance();

    std::shared_ptr<const platform::Image> heldImageForURL(const std::string& url) override;
    /// The fetch manager keeps images in the cache its own rule chooses.
    void queueImageFetch(const std::string& url, bool permanentCache, int priority,
                         int subPriority) override;
    const void* notificationObject() const override;

    /// The address failed less than `kFailureMemorySeconds` ago.
    bool isRememberedFailure(const std::string& url) const;
    /// Forgets every failure (the session's interface control does, when it installs the
    /// source).
    void forgetFailures() { _failedAt.clear(); }

private:
    void rememberFailure(const std::string& url, double now);

    std::map<std::string, double> _failedAt;
};
