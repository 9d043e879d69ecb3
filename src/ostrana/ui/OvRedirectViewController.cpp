/*
 * Walks a link's redirects as a chain of single requests. loadView sends the first; each answer
 * comes to hopFinished, which either sends the next or ends the chain. Failures and normal endings
 * meet in openFinalRedirectLinkUrl, which acts once. _redirectUrl carries the result between the
 * steps, and a failure empties it. Work that runs later holds a weak reference to _alive and does
 * nothing once the object is gone.
 */
#include "ostrana/ui/OvRedirectViewController.h"

#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvCorvelActivityIndicatorView.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"
#include "platform/services/Browser.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Screen.h"

using platform::Rect;

namespace {

// Other 3xx answers, such as 304, count as the end of the chain even if they carry a Location.
bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

std::shared_ptr<OvRedirectViewController>
OvRedirectViewController::initWithDelegateAndRedirectUrl(std::function<void()> redirectDidComplete,
                                                         std::string url) {
    return std::make_shared<OvRedirectViewController>(std::move(redirectDidComplete),
                                                      std::move(url));
}

OvRedirectViewController::OvRedirectViewController(std::function<void()> redirectDidComplete,
                                                   std::string url)
    : _startUrl(std::move(url)), _redirectDidComplete(std::move(redirectDidComplete)) {
}

OvRedirectViewController::~OvRedirectViewController() {
    *_alive = false;
    if (_activityIndicator)
        _activityIndicator->removeFromSuperview();
    // Asked first so that destroying a follower that was never shown does not call for its view.
    if (isViewLoaded())
        view()->removeFromSuperview();
}

void OvRedirectViewController::loadView() {
    auto overlay = platform::View::make(platform::Screen::main().bounds());
    overlay->setBackgroundColor({0, 0, 0, 0.8});
    setView(overlay);
    Rect frame = Rect::make(0, 0, 40, 40);
    // Either kind of spinner is kept as a plain view, so it has to be started here, while its own
    // type is known.
    if (OvTheming::sharedInstance().backgroundImageInTheme()) {
        auto spinner = OvCorvelActivityIndicatorView::make(frame);
        spinner->startAnimating();
        _activityIndicator = spinner;
    } else {
        auto spinner =
            platform::ActivityIndicatorView::make(platform::ActivityIndicatorStyle::White, frame);
        spinner->startAnimating();
        _activityIndicator = spinner;
    }
    _activityIndicator->setCenter(overlay->bounds().center());
    overlay->addSubview(_activityIndicator);
    request(_startUrl, 0);
}

void OvRedirectViewController::request(const std::string& url, int hops) {
    platform::HttpRequest hop;
    hop.url = url;
    // The client must hand the redirect itself back: if it followed on its own, the address in
    // between could be neither checked nor remembered.
    hop.followRedirects = false;
    // Scoped by the session to the service's https host: no other hop ever sees them.
    OvPrivateSession::sharedInstance().addHeadersToURLRequest(hop);
    std::weak_ptr<bool> alive = _alive;
    // The address and count are captured by value, because the caller's strings may be gone when
    // the answer arrives.
    OvPrivateSession::sharedInstance().httpClient().start(
        std::move(hop), [this, alive, url, hops](const platform::HttpResponse& response) {
            if (!alive.expired())
                hopFinished(url, hops, response);
        });
}

void OvRedirectViewController::hopFinished(const std::string& url, int hops,
                                           const platform::HttpResponse& response) {
    if (response.failed()) {
        fail(response.errorText);
        return;
    }
    auto location = response.headers.get("Location");
    // A redirect status without a Location also ends the chain normally, keeping the address
    // remembered from an earlier hop.
    if (!isRedirectStatus(response.status) || !location) {
        openFinalRedirectLinkUrl();
        return;
    }
    // A relative Location such as "/b" is resolved against the address that sent it, not against
    // the first link.
    auto next = platform::Url::resolve(url, *location);
    auto parsed = next ? platform::Url::parse(*next) : std::nullopt;
    if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) {
        fail("a redirect to an address that is not a web page");
        return;
    }
    // The first request has hops 0, so the tenth redirect is followed from hops 9 and the
    // eleventh, answered at hops 10, fails.
    if (hops >= kMaxHops) {
        fail("too many redirects");
        return;
    }
    // The next request was caused by this hop's redirect: it is the last one so far.
    _redirectUrl = url;
    request(*next, hops + 1);
}

// The remembered address is dropped before the common ending, so the completion still runs but the
// browser gets nothing.
void OvRedirectViewController::fail(const std::string& why) {
    platform::Log::write("[OvRedirectViewController] " + why);
    _redirectUrl.reset();
    openFinalRedirectLinkUrl();
}

void OvRedirectViewController::openFinalRedirectLinkUrl() {
    if (_finished)
        return;
    _finished = true;
    std::weak_ptr<bool> alive = _alive;
    // Put off to a later turn, so the completion does not run inside the caller.
    platform::RunLoop::main().perform([this, alive] {
        if (alive.expired())
            return;
        // Taken out before the completion runs, so redirectUrl() is already empty by then, and the
        // local copy outlives the object.
        auto address = std::exchange(_redirectUrl, std::nullopt);
        // The completion may let go of this follower: nothing of it is touched after.
        auto done = _redirectDidComplete;
        if (done)
            done();
        if (address)
            platform::Browser::openPageLink(*address);
    });
}
