#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class HttpClient;
struct HttpResponse;
} // namespace platform

/// Follows an affiliate link through its redirects behind a dark overlay with a spinner,
/// then opens in the browser the last address that answered with a redirect (A → B → C
/// opens B). A link answered without any redirect opens nothing.
///
/// The hops are walked one at a time: the service's identity headers go only to https
/// addresses of the service's host, never to another hop; at most `kMaxHops` redirects are
/// followed, and only to http and https addresses. The browser gets the address only as an
/// http, https or store address. A failure is logged and opens nothing. Either way the
/// completion runs, on a later turn of the main run loop. Main thread only.
class OvRedirectViewController : public platform::ViewController {
public:
    static constexpr int kMaxHops = 10;

    static std::shared_ptr<OvRedirectViewController>
    initWithDelegateAndRedirectUrl(std::function<void()> redirectDidComplete, std::string url);
    OvRedirectViewController(std::function<void()> redirectDidComplete, std::string url);
    ~OvRedirectViewController() override;

    /// The overlay and its spinner; the first hop starts once it is built.
    void loadView() override;
    const std::optional<std::string>& redirectUrl() const { return _redirectUrl; }
    platform::View* activityIndicator() const { return _activityIndicator.get(); }
    /// The completion runs, then the remembered address (if any) goes to the browser.
    void openFinalRedirectLinkUrl();

private:
    void request(const std::string& url, int hops);
    void hopFinished(const std::string& url, int hops, const platform::HttpResponse& response);
    void fail(const std::string& why);

    std::string _startUrl;
    std::optional<std::string> _redirectUrl;
    std::shared_ptr<platform::View> _activityIndicator;
    std::function<void()> _redirectDidComplete;
    bool _finished = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
