/*
 * Reacts to changes in the player's sign-in and in the acceptance of the terms. Fetch
 * notifications are filtered for URLs that tell the answer to the terms, and acceptance restarts
 * the post queues. A switch or sign-out clears the session's buffers, withdraws the acceptance and
 * then tells observers. Yes/no flags are cached in memory over the DataStore, which also holds the
 * time of the last counted UI activation.
 */
#include "ostrana/core/OvLoginHandler.h"

#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvGameCenterPostManager.h"
#include "ostrana/core/OvGameCenterSupport.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvServiceSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/CookieStore.h"

#include <memory>
#include <mutex>

namespace {

std::mutex loginHandlerMutex;
std::unique_ptr<OvLoginHandler> loginHandlerInstance;

// Absolute time, used both for cookie expiry and for the stored activation time; it is not the
// Unix time that OvGameSession stores.
double now() {
    return platform::Clock::current().absoluteTime();
}

} // namespace

OvLoginHandler& OvLoginHandler::sharedInstance() {
    std::lock_guard lock(loginHandlerMutex);
    if (!loginHandlerInstance)
        loginHandlerInstance = std::make_unique<OvLoginHandler>();
    return *loginHandlerInstance;
}

// The inner block releases the mutex before `handler` goes out of scope, so the destructor runs
// unlocked.
void OvLoginHandler::releaseSharedInstance() {
    std::unique_ptr<OvLoginHandler> handler;
    {
        std::lock_guard lock(loginHandlerMutex);
        handler = std::move(loginHandlerInstance);
    }
}

bool OvLoginHandler::checkForSharedInstance() {
    std::lock_guard lock(loginHandlerMutex);
    return loginHandlerInstance != nullptr;
}

OvLoginHandler::OvLoginHandler() {
    // Every completion the fetch manager announces, whatever its URL.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, "", [this](const platform::Notification& n) { fetchUpdateNotification(n); });
}

OvLoginHandler::~OvLoginHandler() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The DataStore is read while the cache is Unknown and not after that, so a later change made to
// the key directly would go unnoticed. A missing key reads as false, and that is cached as No.
bool OvLoginHandler::getCachedBoolFrom(TriState& cache, std::string_view key) {
    if (cache != TriState::Unknown)
        return cache == TriState::Yes;
    bool value = OvDataStore::sharedInstance().dictionary()[key].boolValue(false);
    cache = value ? TriState::Yes : TriState::No;
    return value;
}

void OvLoginHandler::setCachedBoolTo(bool value, TriState& cache, std::string_view key) {
    TriState wanted = value ? TriState::Yes : TriState::No;
    // An Unknown cache matches neither value, so the first set writes even if the DataStore
    // already holds the same value.
    if (cache == wanted)
        return;
    auto& store = OvDataStore::sharedInstance();
    store.dictionary().set(key, value);
    cache = wanted;
    store.writeToFile();
}

void OvLoginHandler::uiHasBeenActivated() {
    // The flag makes this a one-time step: further activations do nothing until it is set back to
    // false.
    if (!activatedUiProxy()) {
        kickOffRetryOnCommsManagers();
        // Asks only with Game Center support on and both players signed in.
        OvGameCenterSupport::sharedInstance().requestHistoricLeaderboardAndAchievementData();
        setActivatedUiProxy(true);
    }
}

void OvLoginHandler::tosWereAccepted() {
    setTosAcceptedProxy(true);
    kickOffRetryOnCommsManagers();
}

void OvLoginHandler::kickOffRetryOnCommsManagers() {
    auto& posts = OvAsyncPostManager::sharedInstance();
    // On both queues the posts are marked for retry before posting starts, so that the run
    // includes them.
    posts.retryAllPosts();
    posts.startPosting();
    // The Game Center queue exists only while Game Center support is on.
    if (auto* gameCenterPosts = OvGameCenterSupport::sharedInstance().gameCenterPostManager()) {
        gameCenterPosts->retryAllPosts();
        gameCenterPosts->startPosting();
    }
}

bool OvLoginHandler::hasValidLoginCookie() const {
    auto base = OvServiceSettings::liteBaseUrl();
    if (!base)
        return false;
    // Taken once, so that all cookies are judged against the same moment. A cookie without an
    // expiry time does not count, nor does one expiring exactly now.
    double at = now();
    for (const auto& cookie :
         OvPrivateSession::sharedInstance().cookieStore()->cookiesForUrl(*base))
        if (cookie.name == kLoginCookie && cookie.expires && *cookie.expires > at)
            return true;
    return false;
}

void OvLoginHandler::userWasSwitched() {
    auto& session = OvPrivateSession::sharedInstance();
    // What was reported for the old player is reported again for the new one.
    session.clearBuffers();
    OvGameCenterSupport::sharedInstance().requestHistoricLeaderboardAndAchievementData();
    setTosAcceptedProxy(false);
    // The tab shown for the old player goes back to its first page.
    if (auto* tab = session.pullTabController())
        tab->userSignedInChange();
    // Counts the switch as an activation: the time is set to now if the window has run out, and
    // otherwise the earlier time stays.
    setIsFirstUiActivationToday(false);
    platform::NotificationCenter::defaultCenter().post(
        kUserChangeNotification, this, platform::Value::dictionary().set("status", "switched"));
}

// Unlike a switch, this sends the player update, asks for no historic data and leaves the
// activation time alone. The change is posted last, so observers find the buffers already cleared.
void OvLoginHandler::userWasSignedOut() {
    auto& session = OvPrivateSession::sharedInstance();
    session.clearBuffers();
    setTosAcceptedProxy(false);
    session.sendUpdatePlayerNotification();
    if (auto* tab = session.pullTabController())
        tab->userSignedInChange();
    platform::NotificationCenter::defaultCenter().post(
        kUserChangeNotification, this, platform::Value::dictionary().set("status", "signout"));
}

bool OvLoginHandler::isFirstUiActivationToday() const {
    const auto& stored = OvDataStore::sharedInstance().dictionary()[kUiActivatedTimerKey];
    if (!stored.isNumber())
        return true;
    // A sliding window from the stored time, not a calendar day: with a stored time of 1,000 the
    // answer turns true once now exceeds 1,000 plus `kWindowSeconds`. A clock set back gives a
    // negative difference and so false.
    return now() - stored.realValue() > kWindowSeconds;
}

// True forgets the stored time and false stores now. Both return early when the answer already
// matches, which saves a write and keeps repeated activations from extending the window.
void OvLoginHandler::setIsFirstUiActivationToday(bool value) {
    auto& store = OvDataStore::sharedInstance();
    if (value) {
        if (isFirstUiActivationToday())
            return;
        store.dictionary().erase(kUiActivatedTimerKey);
    } else {
        if (!isFirstUiActivationToday())
            return;
        store.dictionary().set(kUiActivatedTimerKey, now());
    }
    store.writeToFile();
}

void OvLoginHandler::fetchUpdateNotification(const platform::Notification& notification) {
    // The existence check comes first because asking for the shared manager could create one just
    // for this comparison. Since the observer is registered for every name, notifications from
    // other senders are dropped here.
    if (!OvFetchManager::hasSharedInstance() ||
        notification.object != &OvFetchManager::sharedInstance())
        return;
    const auto& status = notification.userInfo["status"];
    if (!status.isNumber() || status.intValue() != OvFetchManager::Cached)
        return;
    std::string url = notification.userInfo["url"].stringValue();
    // The answer is read from the URL's own text; a URL with neither marker changes nothing.
    if (url.find("termsAccepted=true") != std::string::npos)
        tosWereAccepted();
    else if (url.find("termsAccepted=false") != std::string::npos)
        tosWereDeclined();
}
