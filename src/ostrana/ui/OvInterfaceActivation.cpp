/*
 * Opens and closes the Ostrana interface over the game's window, either as a main container
 * (tablet or phone form) or as one page embedded in a view of the game. Incoming links and
 * notifications are not opened as they arrive: a link waits in the private session until an
 * opening consumes it, and closing the main interface drops it. An opening validates session and
 * theme first, then reuses the open container or makes a new one. Closing ends in one second
 * stage, which a tablet reaches only after its bar has slid out.
 */
#include "ostrana/ui/OvInterfaceActivation.h"

#include "ostrana/core/OstranaTrimwellSession.h"
#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvDeviceToken.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvServiceSettings.h"
#include "ostrana/core/OvUrlString.h"
#include "ostrana/ui/OvEmbeddedViewController.h"
#include "ostrana/ui/OvError.h"
#include "ostrana/ui/OvGlobalNavController.h"
#include "ostrana/ui/OvPadTabController.h"
#include "ostrana/ui/OvPageRecord.h"
#include "ostrana/ui/OvPopupQueue.h"
#include "ostrana/ui/OvSessionInterfaceControl.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Url.h"
#include "platform/ui/Window.h"

using platform::Value;

namespace {

// Hands out the holder itself, not the object, so callers can create the instance, drop it or
// merely look whether there is one.
std::unique_ptr<OvInterfaceActivation>& activationInstance() {
    static std::unique_ptr<OvInterfaceActivation> instance;
    return instance;
}

void activationVerbose(const std::string& line) {
    if (OstranaTrimwellSession::isVerboseLogEnabled())
        platform::Log::write(line);
}

// Parts of `text` split at `separator`, as the platform's split gives them.
std::vector<std::string> activationSplit(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

// The lite page for the leaderboard of a game configuration; the id is percent-encoded, so
// whatever it holds stays one query value.
std::optional<std::string> activationLeaderboardUrl(const std::string& gameConfigId) {
    auto page = OvPageRecord::liteUrl("leaderboard_global.ouid");
    if (!page)
        return std::nullopt;
    Value params = Value::dictionary();
    params.set("gameConfigID", gameConfigId);
    return OvUrlString::urlStringUsingBaseUrl(*page, params);
}

// The session's and the theme's validation; the theme store takes the session's theme first
// when it has none selected yet (nothing else in the game selects it before the pull tab).
std::optional<std::string> activationValidate(OvPrivateSession& session) {
    // A returned text is the reason for refusal and no value means both checks passed. The session
    // is checked first, so its message wins when both would fail.
    if (auto invalid = session.validateSession())
        return invalid;
    auto& theme = OvTheming::sharedInstance();
    if (!theme.currentTheme() && session.currentTheme())
        theme.setCurrentTheme(session.currentTheme());
    OvError error;
    if (!theme.validateTheme(&error))
        return error.localizedDescription;
    return std::nullopt;
}

// The open main-interface container, found without making the instance.
platform::ViewController* activationOpenContainer() {
    // The lookup is made afresh on each call, so the session gets null once the container has
    // closed instead of keeping a pointer to it.
    auto& instance = activationInstance();
    return instance ? instance->rootViewController() : nullptr;
}

} // namespace

OvInterfaceActivation& OvInterfaceActivation::sharedInstance() {
    auto& instance = activationInstance();
    // A call after releaseSharedInstance() makes a fresh instance, with no container and no popup
    // queue.
    if (!instance)
        instance.reset(new OvInterfaceActivation());
    return *instance;
}

void OvInterfaceActivation::releaseSharedInstance() {
    activationInstance().reset();
}

OvInterfaceActivation::~OvInterfaceActivation() {
    if (_rootViewController && _rootViewController->isViewLoaded())
        _rootViewController->view()->removeFromSuperview();
}

// The main interface ------------------------------------------------------------------------

std::shared_ptr<OvNavControllerBase>
OvInterfaceActivation::makeContainer(const std::string& tabId,
                                     const std::optional<std::string>& url, bool loginRequired) {
    // The callback finds the instance when it runs instead of capturing this one, because a
    // container can live a little longer than its owner's hold on it.
    auto close = [] { OvInterfaceActivation::sharedInstance().deactivateOstranaUI(); };
    if (OvPrivateSession::sharedInstance().isRunningOniPad()) {
        auto pad = std::make_shared<OvPadTabController>(tabId, url, 1, loginRequired);
        pad->onClose = close;
        // The handler is read at the time of the event, so one that is set or replaced after the
        // container was made is still told.
        pad->onPopoversActivated = [](bool shown) {
            if (auto& told = OvInterfaceActivation::sharedInstance().onPadPopoversActivated)
                told(shown);
        };
        return pad;
    }
    auto phone = OvGlobalNavController::initWithDefaultTabId(tabId, url, loginRequired);
    phone->onClose = close;
    return phone;
}

void OvInterfaceActivation::activateMainUIOnTabId(const std::string& tabId,
                                                  const std::optional<std::string>& url,
                                                  bool loginRequired) {
    auto& session = OvPrivateSession::sharedInstance();
    OvLoginHandler::sharedInstance().uiHasBeenActivated();
    session.updateOstranaLastViewedTimestamp();
    // Both conditions must hold: at a reachability status of 0 this clearing is skipped even when
    // the session asks for it.
    if (session.shouldClearFetchManagerOnStartup() && OvPageRecord::reachabilityStatus() != 0)
        OvFetchManager::sharedInstanceWithClearDataOnStart().clearDataWithCompleteClean(false);
    session.disableAvoidBackgroundActivity();
    // An open container is only switched to the requested tab and page. The lookup, the post
    // manager and the window were dealt with when it was made, so the rest is left out.
    if (_rootViewController) {
        _rootViewController->activateWithDefaultTabId(tabId, url, loginRequired);
        return;
    }
    _rootViewController = makeContainer(tabId, url, loginRequired);
    // The session's rotations reach the container through this.
    session.setMainInterfaceLookup(&activationOpenContainer);
    session.startPostManager();
    if (auto* window = session.getTopApplicationWindow()) {
        auto& view = _rootViewController->view();
        window->addSubview(view);
        // Only the tablet container has this setting; the dynamic_cast has established the type
        // that the static_cast then relies on.
        if (dynamic_cast<OvPadTabController*>(_rootViewController.get()))
            static_cast<OvPadTabController&>(*_rootViewController)
                .updateMainViewShouldIntercept(false, false);
        window->makeKeyAndVisible();
    }
}

// Validates, then opens the main interface. A pending link takes precedence over the caller's url
// and loginRequired: the challenge tab then shows the link's page without requiring a login, the
// leaderboard tab shows the linked leaderboard and requires one. A failed validation returns
// before the link is touched, so it stays pending for a later attempt.
void OvInterfaceActivation::activateOstranaUIOnTabId(const std::string& tabId,
                                                     const std::optional<std::string>& url,
                                                     bool loginRequired) {
    auto& session = OvPrivateSession::sharedInstance();
    auto invalid = activationValidate(session);
    if (invalid) {
        platform::Log::format("%s Unable to show Ostrana UI - %s",
                              "Ostrana Error: ", invalid->c_str());
        return;
    }
    // The validation fills in the session's theme only when none was selected; here it replaces
    // whichever theme is selected.
    if (session.currentTheme())
        OvTheming::sharedInstance().setCurrentTheme(session.currentTheme());
    if (!session.pendingIncomingUrlString()) {
        activateMainUIOnTabId(tabId, url, loginRequired);
        session.startLocationManager();
        return;
    }
    // Copied before the session's link is cleared, since the text is still needed below. Clearing
    // it first means that one link serves one opening.
    std::string pending = *session.pendingIncomingUrlString();
    session.setPendingIncomingUrlString(std::nullopt);
    auto parts = activationSplit(pending, "//");
    if (tabId == "challengestab") {
        std::string path = parts.size() == 2 ? parts[1] : pending;
        if (auto page = OvPageRecord::liteUrl(OvUrlString::escapeForUrl(path)))
            activateMainUIOnTabId("challengestab", page, false);
    } else if (tabId == "leaderboardtab" && parts.size() == 2) {
        auto value = activationSplit(parts[1], "=");
        if (value.size() == 2)
            if (auto page = activationLeaderboardUrl(value[1]))
                activateMainUIOnTabId("leaderboardtab", page, true);
    }
    session.startLocationManager();
}

// Goes through the general entry, so validation applies here too and a pending link still takes
// precedence over the given leaderboard.
void OvInterfaceActivation::activateOstranaUIAtLeaderboardWithId(const std::string& gameConfigId) {
    if (auto page = activationLeaderboardUrl(gameConfigId))
        activateOstranaUIOnTabId("leaderboardtab", page, true);
}

void OvInterfaceActivation::deactivateOstranaUI() {
    // The tablet's bar is sliding out already: its second stage follows.
    if (_closing)
        return;
    OvPrivateSession::sharedInstance().analytics().postCurrentSessionAnalytics = true;
    if (auto* pad = dynamic_cast<OvPadTabController*>(_rootViewController.get())) {
        // Set before the animation is requested because the second stage clears it; in the other
        // order, a callback that ran at once would leave it set and block later closings.
        _closing = true;
        pad->animatePadBarOutOfViewAndTell(
            [] { OvInterfaceActivation::sharedInstance().deactivateOstranaUISecondStage(); });
        return;
    }
    deactivateOstranaUISecondStage();
}

void OvInterfaceActivation::deactivateOstranaUISecondStage() {
    _closing = false;
    // All of it runs with no container open too (a confirmed challenge closes this way
    // whatever shows): what the interface or the session's dialog started ends here.
    OvLoginHandler::sharedInstance().uiHasBeenDeactivated();
    OvPrivateSession::sharedInstance().stopLocationManager();
    // The move empties the member at once, so code that runs during the rest of the closing
    // already finds no container open.
    if (auto gone = std::move(_rootViewController)) {
        if (gone->isViewLoaded())
            gone->view()->removeFromSuperview();
        // The container lives until the event that closed it has been handled.
        platform::RunLoop::main().perform([gone] {});
    }
    OvSessionInterfaceControl::ensureNotTopWindowDelegate();
    OvSessionInterfaceControl::dismissModalViewController();
    // A link that arrived while the interface was open is dropped, otherwise it would divert the
    // next opening. The handler is told last, when the member, the dialog and the link are already
    // cleared.
    setPendingIncomingUrlString(std::nullopt);
    if (onUiDeactivated)
        onUiDeactivated();
}

// The embedded interface ------------------------------------------------------------------

void OvInterfaceActivation::activateOstranaEmbeddedUIOnPage(const std::string& pagePath,
                                                            platform::View* view,
                                                            const platform::Rect& frame) {
    auto& session = OvPrivateSession::sharedInstance();
    auto invalid = activationValidate(session);
    if (invalid) {
        platform::Log::format("%s Unable to show Ostrana embedded UI - %s",
                              "Ostrana Error: ", invalid->c_str());
        return;
    }
    // One embedded page at a time: a second request changes nothing while the first is held. The
    // login handler is told only after this test, so an ignored request does not count as an
    // activation.
    if (_embeddedViewController || !view)
        return;
    OvLoginHandler::sharedInstance().uiHasBeenActivated();
    Value params = Value::dictionary();
    params.set("inTabbedView", "1");
    auto base = OvServiceSettings::liteBaseUrl();
    // Without a lite base address the url has no value, and the controller is still made with it.
    auto url = base ? OvUrlString::urlStringUsingDomain(*base, pagePath, params) : std::nullopt;
    _embeddedViewController = std::make_shared<OvEmbeddedViewController>(
        [] {
            auto& self = OvInterfaceActivation::sharedInstance();
            // Emptying the member lets another embedded page be opened, while the copy in the run
            // loop's task keeps the controller from being destroyed inside its own callback.
            auto gone = std::move(self._embeddedViewController);
            platform::RunLoop::main().perform([gone] {});
        },
        [] {}, frame, view, url);
}

void OvInterfaceActivation::deactivateOstranaEmbeddedUI() {
    // The member is not reset here; the callback handed over at creation empties it.
    if (_embeddedViewController)
        _embeddedViewController->doDeactivation();
}

// Entry points --------------------------------------------------------------------------------

bool OvInterfaceActivation::applicationDidFinishLaunchingWithOptions(const Value& options) {
    activationVerbose("[OvPrivateSession] didFinishLaunchingWithOptions 02: " +
                      platform::Json::serialize(options));
    // Becomes true when either launch option supplied a link. The link is only stored;
    // activateOstranaUIFromPendingUrl() acts on it later.
    bool taken = false;
    const Value& remote = options[kLaunchOptionsRemoteNotificationKey];
    if (remote.isDictionary() && remote["href"].isString()) {
        setPendingIncomingUrlString(remote["href"].stringValue());
        taken = true;
    }
    // Looked at second, so when both options are present the launch link replaces the
    // notification's href. A string that does not parse as a URL leaves the stored one alone.
    const Value& url = options[kLaunchOptionsUrlKey];
    if (url.isString() && platform::Url::parse(url.stringValue())) {
        setPendingIncomingUrlString(url.stringValue());
        taken = true;
    }
    return taken;
}

// Any link that is present is accepted and stored, without the parsing test made at launch; only
// an absent one is refused.
bool OvInterfaceActivation::applicationHandleOpenURL(const std::optional<std::string>& url) {
    if (!url)
        return false;
    activationVerbose("[OvPrivateSession] handleOpenURL: " + *url);
    setPendingIncomingUrlString(url);
    return true;
}

// The second argument is ignored, so this answers just as applicationHandleOpenURL does.
bool OvInterfaceActivation::applicationOpenURL(const std::optional<std::string>& url,
                                               const std::string&) {
    if (!url)
        return false;
    activationVerbose("[OvPrivateSession] openURL: " + *url);
    setPendingIncomingUrlString(url);
    return true;
}

// With a container open, the notice appears inside it and needs both a string href and a string
// alert; otherwise the notification is ignored. With none open, a popup with fixed text is queued
// over the game's window, and the href only decides its title.
void OvInterfaceActivation::applicationDidReceiveRemoteNotification(const Value& notification) {
    activationVerbose("[OvPrivateSession] didReceiveRemoteNotification " +
                      platform::Json::serialize(notification));
    const Value& href = notification["href"];
    if (_rootViewController) {
        const Value& alert = notification["aps"]["alert"];
        auto page = href.isString() ? OvPageRecord::liteUrl(href.stringValue()) : std::nullopt;
        if (!page || !alert.isString())
            return;
        if (auto* phone = dynamic_cast<OvGlobalNavController*>(_rootViewController.get()))
            phone->displayIncomingPushNotice(alert.stringValue(), *page, "challengestab");
        else if (auto* pad = dynamic_cast<OvPadTabController*>(_rootViewController.get()))
            pad->displayIncomingPushNotice(alert.stringValue(), *page, "challengestab");
        return;
    }
    auto* window = OvPrivateSession::sharedInstance().getTopApplicationWindow();
    if (!window)
        return;
    // Made at the first notification that needs it, for the window on top at that moment, and
    // reused for later ones.
    if (!_popups)
        _popups = std::make_unique<OvPopupQueue>(*window, false);
    // An href of "challenge_results.ouid" gives the result title; "specific_challenge.ouid" or a
    // missing href gives the plain challenge title.
    bool result = href.isString() && href.stringValue().starts_with("challenge_results");
    _popups->enqueue(OvTheming::sharedInstance().uiDescriptionForPopupWithTitle(
        result ? "Incoming Challenge Result" : "Incoming Challenge",
        "Please open Ostrana for more information"));
}

const std::optional<std::string>& OvInterfaceActivation::pendingIncomingUrlString() const {
    return OvPrivateSession::sharedInstance().pendingIncomingUrlString();
}

void OvInterfaceActivation::setPendingIncomingUrlString(std::optional<std::string> url) {
    OvPrivateSession::sharedInstance().setPendingIncomingUrlString(std::move(url));
}

bool OvInterfaceActivation::appWasStartedFromPendingUrl() const {
    const auto& pending = pendingIncomingUrlString();
    // An empty or one-character text does not count as a link.
    return pending && pending->size() > 1;
}

void OvInterfaceActivation::activateOstranaUIFromPendingUrl() {
    if (!appWasStartedFromPendingUrl())
        return;
    // A copy: opening the interface clears the session's link.
    const std::string pending = *pendingIncomingUrlString();
    auto& store = OvDataStore::sharedInstance();
    // The tab is chosen by page name anywhere in the link, the challenge page being tried first.
    // The link is still pending when the interface opens, so the page shown comes from the link
    // and not from the address passed here. A link that names neither page stays pending.
    if (pending.find("specific_challenge.ouid") != std::string::npos) {
        store.logUsageDataForUiActivatedWithType("CHALLENGES_PENDINGURL");
        activateOstranaUIOnTabId("challengestab", OvPageRecord::liteUrl("challenges.ouid"));
    } else if (pending.find("leaderboard_global.ouid") != std::string::npos) {
        store.logUsageDataForUiActivatedWithType("LEADERBOARDS_PENDINGURL");
        activateOstranaUIOnTabId("leaderboardtab", std::nullopt);
    }
}

bool OvInterfaceActivation::postDeviceToken(const std::optional<Value::Data>& token, bool success) {
    auto& session = OvPrivateSession::sharedInstance();
    // Started here as well, because a token can be posted before the main interface has ever been
    // opened.
    session.startPostManager();
    auto base = OvServiceSettings::pushBaseUrl();
    auto parsed = base ? platform::Url::parse(*base) : std::nullopt;
    // The token goes to the service's push pages only, and only over https.
    if (!parsed || !parsed->isHttps()) {
        platform::Log::write("Ostrana: no https push address; the device token is not sent");
        return false;
    }
    // A missing token and a failed registration are treated alike: the "off" page is posted to,
    // with a record that holds no token.
    bool on = token && success;
    // The page name is appended with no separator, so any slash between them must come from the
    // base address.
    std::string url = *base + (on ? "apns_device_token.apns" : "apns_off.apns");
    activationVerbose(on ? "[OvPrivateSession] posting for push with url " + url
                         : "[OvPrivateSession] posting for push turned off with " + url);
    auto record = std::make_shared<OvDeviceToken>(on ? token : std::nullopt);
    record->setUrl(url);
    OvAsyncPostManager::sharedInstance().scheduleDataForPost(record);
    // True means that the record was handed to the post manager, not that the service has received
    // it.
    return true;
}
