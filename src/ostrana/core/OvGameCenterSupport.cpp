/*
 * Puts Game Center behind a device check and a session setting, and ties together sign-in, the
 * sync of older results, the system sheets and the reporting of new results. Authentication starts
 * the post manager, and the notices registered here then set or clear the current player. A sync
 * fetches the historic records, passes their entries to the achievement buffer and waits for the
 * post manager to confirm each one before marking that kind as posted. The achievement buffer has
 * to be set before historic data arrives, or the data is not posted.
 */
#include "ostrana/core/OvGameCenterSupport.h"

#include "ostrana/core/OvAchievementBuffer.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvGameCenterAchievementData.h"
#include "ostrana/core/OvGameCenterLeaderboardData.h"
#include "ostrana/core/OvGameCenterPostManager.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvServiceSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/AchievementSheet.h"
#include "platform/services/GameCenter.h"
#include "platform/services/LeaderboardSheet.h"
#include "platform/ui/ViewController.h"

#include <cstdlib>
#include <mutex>

using platform::GameCenter;
using platform::NotificationCenter;
using platform::Value;

namespace {

// Guards the creation and release of the shared object, not the use of it.
std::mutex gameCenterMutex;
std::unique_ptr<OvGameCenterSupport>& gameCenterSlot() {
    static std::unique_ptr<OvGameCenterSupport> support;
    return support;
}

// Given when support is on but nobody is signed in. With support off, the friend queries report no
// error at all.
OvGameCenterSupport::Error noLocalPlayer() {
    return {"ostrana", -1, {}};
}

/// A string whose numeric value is exactly 1 ("1", "1.0").
bool meansObtained(const Value& value) {
    if (!value.isString())
        return false;
    std::string text = value.stringValue();
    char* end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    // The end pointer tells "no number found" from a real result. Text after the number is
    // ignored, so "1.0" and "1x" pass while "0.5", "10" and "abc" fail.
    return end != text.c_str() && number == 1.0;
}

// The fallback is spelled like the post manager's kNoPlayer, because onGameCenterItemPosted
// matches pending entries against the key the manager reports.
std::string playerKey() {
    return OvGameCenterSupport::sharedInstance().getGameCenterLocalPlayerID().value_or("none");
}

} // namespace

OvGameCenterSupport& OvGameCenterSupport::sharedInstance() {
    std::lock_guard lock(gameCenterMutex);
    // The constructor runs with the mutex held and the mutex is not recursive, so construction
    // must not call sharedInstance.
    if (!gameCenterSlot())
        gameCenterSlot() = std::make_unique<OvGameCenterSupport>();
    return *gameCenterSlot();
}

void OvGameCenterSupport::releaseSharedInstance() {
    // Declared outside the locked block so the object is destroyed after the mutex is released.
    // Destroyed under the lock, it would deadlock if anything it runs called sharedInstance.
    std::unique_ptr<OvGameCenterSupport> gone;
    {
        std::lock_guard lock(gameCenterMutex);
        gone = std::move(gameCenterSlot());
    }
}

OvGameCenterSupport::OvGameCenterSupport() = default;

OvGameCenterSupport::~OvGameCenterSupport() {
    unregisterFromGameCenterNotifications();
    // Also drops the observers that queueHistoric added under fetch URLs, which the call above
    // leaves in place. They capture this and must not outlive the object.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// The setting has to be exactly "YES"; an absent or different value turns support off, and the
// methods that ask here then do nothing or report no player.
bool OvGameCenterSupport::isGameCenterSupportEnabled() const {
    return isGameCenterAvailableOnDevice() &&
           OvPrivateSession::sharedInstance().valueForWorkaroundSetting(
               kGameCenterSupportSetting) == "YES";
}

void OvGameCenterSupport::registerForGameCenterNotifications() {
    if (!isGameCenterAvailableOnDevice() || _registered)
        return;
    // The flag keeps a second call from adding the observers again, which would handle each notice
    // twice.
    _registered = true;
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, GameCenter::kPlayerDidChangeNotification,
                       [this](const platform::Notification&) { doGameCenterLocalPlayerChanged(); });
    center.addObserver(
        this, GameCenter::kAuthenticationDidChangeNotification,
        [this](const platform::Notification&) { doGameCenterLocalPlayerAuthenticationChanged(); });
}

void OvGameCenterSupport::unregisterFromGameCenterNotifications() {
    if (!_registered)
        return;
    _registered = false;
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(this, GameCenter::kPlayerDidChangeNotification);
    center.removeObserver(this, GameCenter::kAuthenticationDidChangeNotification);
}

// With support off the handler is not called, so a caller cannot rely on an answer.
void OvGameCenterSupport::authenticateLocalPlayerWithCompletionHandler(Completion handler) {
    if (!isGameCenterSupportEnabled())
        return;
    // Started before authentication, so the manager and its saved queue exist when the sign-in
    // notice moves the "none" reports to the player.
    startGameCenterPostManager();
    auto& gameCenter = GameCenter::shared();
    // The handler runs inside this call when the player is already signed in, and later, from Game
    // Center's completion, otherwise.
    if (gameCenter.isAuthenticated()) {
        if (handler)
            handler(std::nullopt);
        return;
    }
    gameCenter.authenticateLocalPlayer(
        [this, handler](std::optional<platform::GameCenterError> error) {
            if (!error)
                getGameCenterLocalPlayerFriendIDsListWithCompletionHandler(nullptr);
            if (handler)
                handler(error ? std::optional<Error>(Error{"GameKit", 1, error->description})
                              : std::nullopt);
        });
}

bool OvGameCenterSupport::isLocalPlayerAuthenticated() const {
    return isGameCenterSupportEnabled() && GameCenter::shared().isAuthenticated();
}

// Support being off looks the same to callers as having no player, which also keeps the post
// manager from choosing a list to post.
std::optional<std::string> OvGameCenterSupport::getGameCenterLocalPlayerID() const {
    return isGameCenterSupportEnabled() ? GameCenter::shared().localPlayerID() : std::nullopt;
}

std::optional<std::string> OvGameCenterSupport::getGameCenterLocalPlayerAlias() const {
    return isGameCenterSupportEnabled() ? GameCenter::shared().localPlayerAlias() : std::nullopt;
}

// The handler can tell three cases apart: no list and no error when support is off, an error when
// nobody is signed in, and otherwise whatever Game Center delivered. An empty handler is allowed.
void OvGameCenterSupport::getGameCenterLocalPlayerFriendIDsListWithCompletionHandler(
    IdsCompletion handler) {
    if (!isGameCenterSupportEnabled()) {
        if (handler)
            handler(std::nullopt, std::nullopt);
        return;
    }
    auto& gameCenter = GameCenter::shared();
    if (!gameCenter.isAuthenticated()) {
        if (handler)
            handler(std::nullopt, noLocalPlayer());
        return;
    }
    gameCenter.loadFriends([handler](std::optional<std::vector<std::string>> ids,
                                     std::optional<platform::GameCenterError> error) {
        if (handler)
            handler(std::move(ids),
                    error ? std::optional<Error>(Error{"GameKit", 1, error->description})
                          : std::nullopt);
    });
}

// Works in two steps, first the friend ids and then the player details for those ids, since a
// Friend needs an alias as well as an id.
void OvGameCenterSupport::getGameCenterLocalPlayerFriendsListWithCompletionHandler(
    FriendsCompletion handler) {
    if (!isGameCenterSupportEnabled()) {
        if (handler)
            handler(std::nullopt, std::nullopt);
        return;
    }
    getGameCenterLocalPlayerFriendIDsListWithCompletionHandler(
        [handler](std::optional<std::vector<std::string>> ids, std::optional<Error> error) {
            // Nothing can be looked up without ids, so the second request is skipped. An empty id
            // list becomes an empty friend list, while a missing one stays missing, with any error
            // passed on.
            if (error || !ids || ids->empty()) {
                if (handler)
                    handler(ids ? std::optional<std::vector<Friend>>(std::vector<Friend>{})
                                : std::nullopt,
                            std::move(error));
                return;
            }
            GameCenter::shared().loadPlayers(
                *ids, [handler](std::optional<std::vector<platform::GameCenterPlayer>> players,
                                std::optional<platform::GameCenterError> failure) {
                    if (!handler)
                        return;
                    std::optional<std::vector<Friend>> friends;
                    if (players) {
                        // Creates the list even when no players came back, so the handler can tell
                        // an empty answer from none.
                        friends.emplace();
                        for (auto& player : *players)
                            friends->emplace_back(std::move(player.playerID),
                                                  std::move(player.alias));
                    }
                    handler(std::move(friends),
                            failure
                                ? std::optional<Error>(Error{"GameKit", 1, failure->description})
                                : std::nullopt);
                });
        });
}

void OvGameCenterSupport::handleGameCenterUserLoginWithID(const std::string& playerId,
                                                          const std::string& alias) {
    // The same id leaves everything as it is, including the alias and the digest. If the session's
    // user changes under the same player, updateSecretForGameCenterPlayerId has to be called for a
    // new digest.
    if (_gcPlayerID == playerId)
        return;
    _gcPlayerID = playerId;
    _gcPlayerAlias = alias;
    updateSecretForGameCenterPlayerId();
}

void OvGameCenterSupport::handleGameCenterUserLogout() {
    // Id, alias and digest are set together at login and cleared together here, so no digest of a
    // former player stays behind.
    if (!_gcPlayerID)
        return;
    _gcPlayerID.reset();
    _gcPlayerAlias.reset();
    _gcSecret.reset();
}

void OvGameCenterSupport::updateSecretForGameCenterPlayerId() {
    if (!_gcPlayerID) {
        _gcSecret.reset();
        return;
    }
    auto& session = OvPrivateSession::sharedInstance();
    // Takes the first identity the session has, in the order user id, UUID, UDID. For player "G1"
    // and user "42" the value to sign is "G142"; with no identity it is the player id alone.
    auto who = session.userID();
    if (!who)
        who = session.UUID();
    if (!who)
        who = session.UDID();
    // The request signature's digest with the player id put first.
    _gcSecret = session.signatureForValue(*_gcPlayerID + who.value_or(""));
}

void OvGameCenterSupport::doGameCenterLocalPlayerAuthenticationChanged() {
    auto& gameCenter = GameCenter::shared();
    // Both checks are needed, because the id is dereferenced below; signed in without an id counts
    // as signed out.
    if (gameCenter.isAuthenticated() && gameCenter.localPlayerID()) {
        handleGameCenterUserLoginWithID(*gameCenter.localPlayerID(),
                                        gameCenter.localPlayerAlias().value_or(""));
        // The manager is absent until authentication has been requested. The reports are only
        // refiled under the player here and go out with a later posting pass.
        if (_gcPostManager)
            _gcPostManager->convertNullUserDataToUseCurrentGameCenterUser();
    } else {
        handleGameCenterUserLogout();
    }
}

// The sync -------------------------------------------------------------------------------

bool OvGameCenterSupport::canSyncGameCenterData() const {
    const Value& last = OvDataStore::sharedInstance().dictionary()[kSyncKey];
    // No stored time means no sync has been recorded, so one is allowed.
    if (!last.isNumber())
        return true;
    // The comparison is strict, so a sync exactly one interval later is still refused.
    return platform::Clock::current().absoluteTime() - last.realValue() > kSyncInterval;
}

void OvGameCenterSupport::doGameCenterSync() {
    if (canSyncGameCenterData()) {
        auto& store = OvDataStore::sharedInstance();
        // The marks are erased first because requestHistoricLeaderboardAndAchievementData skips a
        // kind that is marked as posted.
        store.dictionary().erase(kPostedLeaderboardsKey);
        store.dictionary().erase(kPostedAchievementsKey);
        // Stored before the request is made, so the interval counts from the attempt and not from
        // the answer.
        store.dictionary().set(kSyncKey, platform::Clock::current().absoluteTime());
        store.writeToFile();
        requestHistoricLeaderboardAndAchievementData();
        return;
    }
    // Without an isPopupActive callback no popup is assumed to be showing, and the message goes
    // out.
    if (!(isPopupActive && isPopupActive()))
        popup("Game Center Sync", "Too soon since last sync, please try again in the future");
}

void OvGameCenterSupport::popup(const std::string& title, const std::string& body) {
    if (presentPopup)
        presentPopup(title, body);
}

void OvGameCenterSupport::requestHistoricLeaderboardAndAchievementData() {
    if (!isGameCenterSupportEnabled() || !OvLoginHandler::sharedInstance().isUserLoggedIn() ||
        !isLocalPlayerAuthenticated())
        return;
    auto& store = OvDataStore::sharedInstance();
    bool queued = false;
    // Each kind is decided by itself, so a sync that finished the leaderboards but not the
    // achievements asks for the achievements alone.
    for (bool leaderboards : {true, false}) {
        const char* key = leaderboards ? kPostedLeaderboardsKey : kPostedAchievementsKey;
        if (store.dictionary()[key] == Value("YES"))
            continue;
        queueHistoric(leaderboards);
        queued = true;
    }
    // One message covers both kinds.
    if (queued)
        popup("Game Center Sync", "Syncronising with Game Center");
}

void OvGameCenterSupport::queueHistoric(bool leaderboards) {
    auto lite = OvServiceSettings::liteBaseUrl();
    if (!lite)
        return;
    // The URL has three uses: it is the address to fetch, the name of the notification to observe
    // and the key by which postHistoric finds the record.
    std::string url =
        *lite + (leaderboards ? "game_center_leaderboards" : "game_center_achievements");
    std::shared_ptr<OvAbstractServerData> record;
    // The concrete class matters beyond this point, since postHistoric accepts a record by its
    // dynamic type.
    if (leaderboards)
        record = std::make_shared<OvGameCenterLeaderboardData>(url);
    else
        record = std::make_shared<OvGameCenterAchievementData>(url);
    auto& fetcher = OvFetchManager::sharedInstance();
    fetcher.queueServerData(record, kHistoricFetchPriority, 0);
    auto& center = NotificationCenter::defaultCenter();
    // Removes the observer of an earlier request for the same URL, so that one answer does not run
    // postHistoric twice.
    center.removeObserver(this, url);
    center.addObserver(
        this, url,
        [this, leaderboards](const platform::Notification& n) { postHistoric(n, leaderboards); },
        &fetcher);
}

void OvGameCenterSupport::postHistoricLeaderboardDataToGameCenter(
    const platform::Notification& notification) {
    postHistoric(notification, true);
}

void OvGameCenterSupport::postHistoricAchievementDataToGameCenter(
    const platform::Notification& notification) {
    postHistoric(notification, false);
}

// Turns a fetched record into reports and remembers which ones must be accepted before the kind
// counts as posted. Repeated or unrelated notices are turned away by the type check.
void OvGameCenterSupport::postHistoric(const platform::Notification& notification,
                                       bool leaderboards) {
    if (!isGameCenterSupportEnabled())
        return;
    std::string url = notification.userInfo["url"].stringValue();
    auto record = OvFetchManager::sharedInstance().serverDataForURL(url);
    // A cast of a null pointer gives null, so a missing record is rejected here together with one
    // of the wrong kind.
    bool rightKind = leaderboards
                         ? dynamic_cast<OvGameCenterLeaderboardData*>(record.get()) != nullptr
                         : dynamic_cast<OvGameCenterAchievementData*>(record.get()) != nullptr;
    if (!rightKind)
        return;
    // The answer is handled once; a later request adds its own observer.
    NotificationCenter::defaultCenter().removeObserver(this, url);
    const Value& data = record->mainDataDictionary();
    if (!data.isDictionary())
        return;
    // Marked posted only once Game Center has every report: without a buffer nothing
    // reaches it, so the kind stays unmarked and the next request asks again.
    if (!_achievementBuffer)
        return;
    auto& pending = _historicPending[leaderboards];
    // A new answer replaces what an earlier one was still waiting for.
    pending.clear();
    std::string user = playerKey();
    for (const auto& [key, value] : *data.dictionaryValue()) {
        if (key == "meta")
            continue;
        if (leaderboards && value.isNumber()) {
            // Entered before the call, so an acceptance that comes back during it finds the entry.
            // For leaderboards, a record with "meta", "L1": 500 and "L2": "x" leaves just "L1"
            // pending, because "L2" is not a number.
            pending.insert({user, key});
            _achievementBuffer->doPostGameCenterLeaderboardResult(value.realValue(), key);
        } else if (!leaderboards && meansObtained(value)) {
            pending.insert({user, key});
            _achievementBuffer->doPostGameCenterAchievement(key, true);
        }
    }
    // With nothing to wait for, no acceptance would ever trigger the mark, so it is set here.
    if (pending.empty())
        markHistoricPosted(leaderboards);
}

void OvGameCenterSupport::onGameCenterItemPosted(const std::string& identifier,
                                                 const std::string& user) {
    // The identifier does not say which kind it belongs to, so both sets are tried.
    for (bool leaderboards : {true, false}) {
        auto& pending = _historicPending[leaderboards];
        // The erase count keeps reports from outside the sync from marking anything. With L1 and
        // L2 pending, accepting L1 leaves L2, and accepting L2 empties the set and marks the kind.
        if (pending.erase({user, identifier}) && pending.empty())
            markHistoricPosted(leaderboards);
    }
}

void OvGameCenterSupport::markHistoricPosted(bool leaderboards) {
    auto& store = OvDataStore::sharedInstance();
    // This is the exact value requestHistoricLeaderboardAndAchievementData looks for; it lasts
    // until doGameCenterSync erases it.
    store.dictionary().set(leaderboards ? kPostedLeaderboardsKey : kPostedAchievementsKey, "YES");
    store.writeToFile();
}

// The sheets -----------------------------------------------------------------------------

bool OvGameCenterSupport::presentSheet(std::shared_ptr<platform::GameCenterSheet> sheet) {
    // Kept only when shown: a sheet that never appeared would block every later one.
    if (!rootViewController)
        return false;
    rootViewController->presentViewController(std::move(sheet), true);
    return true;
}

void OvGameCenterSupport::displayGKLeaderboardViewControllerWithCategory(
    std::optional<std::string> category) {
    // Refuses while this sheet is held or the root controller is presenting something else, so
    // sheets are not stacked.
    if (!isGameCenterSupportEnabled() || _gkLeaderboardVC ||
        (rootViewController && rootViewController->presentedViewController()))
        return;
    auto sheet = platform::LeaderboardSheet::make();
    // Without a category the sheet keeps its own default.
    if (category)
        sheet->category = *category;
    sheet->onFinish = [this](platform::GameCenterSheet&) { leaderboardViewControllerDidFinish(); };
    // Held after a successful presentation; the member doubles as the sign that the sheet is open.
    if (presentSheet(sheet))
        _gkLeaderboardVC = sheet;
}

void OvGameCenterSupport::displayGKAchievementViewController() {
    // The same guards as for the leaderboard sheet, with a member of its own.
    if (!isGameCenterSupportEnabled() || _gkAchievementVC ||
        (rootViewController && rootViewController->presentedViewController()))
        return;
    auto sheet = platform::AchievementSheet::make();
    sheet->onFinish = [this](platform::GameCenterSheet&) { achievementViewControllerDidFinish(); };
    if (presentSheet(sheet))
        _gkAchievementVC = sheet;
}

void OvGameCenterSupport::leaderboardViewControllerDidFinish() {
    if (rootViewController)
        rootViewController->dismissViewController(true);
    // Until this reset, displayGKLeaderboardViewControllerWithCategory returns early.
    _gkLeaderboardVC.reset();
}

void OvGameCenterSupport::achievementViewControllerDidFinish() {
    if (rootViewController)
        rootViewController->dismissViewController(true);
    // Clears the way for the next achievement sheet, even if the root controller has gone in the
    // meantime.
    _gkAchievementVC.reset();
}

// Reports --------------------------------------------------------------------------------

void OvGameCenterSupport::startGameCenterPostManager() {
    // An existing manager is kept, since a second one would work on the same file with its own
    // copy of the queue.
    if (!isGameCenterSupportEnabled() || _gcPostManager)
        return;
    _gcPostManager = std::make_unique<OvGameCenterPostManager>();
    // Connected before posting starts, because startPosting runs a pass at once over the reports
    // loaded from the file, and their acceptances have to reach the pending sets.
    _gcPostManager->onItemPosted = [this](const OvGameCenterPostManager::Report& report,
                                          const std::string& user) {
        onGameCenterItemPosted(OvGameCenterPostManager::identifierOf(report), user);
    };
    _gcPostManager->startPosting();
}

void OvGameCenterSupport::setAchievementBuffer(std::shared_ptr<OvAchievementBuffer> buffer) {
    // Passing null switches reporting off: the post methods below then skip the buffer, and
    // postAchievement returns false.
    _achievementBuffer = std::move(buffer);
}

bool OvGameCenterSupport::postAchievement(const std::string& achievementId, bool wasObtained,
                                          const std::string& description, bool alwaysPopup,
                                          const std::string& gameCenterAchievementId) {
    // The stored text is removed whether or not a buffer is there to take the achievement.
    if (wasObtained)
        OvDataStore::sharedInstance().removeTextForToken(gameCenterAchievementId);
    if (!_achievementBuffer)
        return false;
    return _achievementBuffer->postAchievement(achievementId, wasObtained, description, alwaysPopup,
                                               gameCenterAchievementId);
}

void OvGameCenterSupport::postAchievementProgressWithOstranaId(const std::string& ostranaId,
                                                               const std::string& gameCenterId,
                                                               double percentageComplete,
                                                               const std::string& description) {
    // Just the exact value 100.0 counts as obtained and takes the full achievement path; 99.9 is
    // sent to Game Center as progress.
    if (percentageComplete == 100.0)
        postAchievement(ostranaId, true, description, false, gameCenterId);
    else if (_achievementBuffer)
        _achievementBuffer->doPostGameCenterAchievementProgress(percentageComplete, gameCenterId);
    // The description is stored on both paths, and also when there is no buffer.
    OvDataStore::sharedInstance().setText(description, ostranaId);
}

void OvGameCenterSupport::postLeaderboardResult(double value, const std::string& leaderboardId,
                                                bool lowestValFirst,
                                                const std::string& gameCenterLeaderboardId,
                                                bool isTimeBased) {
    // Without a buffer the result is dropped, and the caller gets no sign of it.
    if (_achievementBuffer)
        _achievementBuffer->postLeaderboardResult(value, leaderboardId, lowestValFirst,
                                                  gameCenterLeaderboardId, isTimeBased);
}
