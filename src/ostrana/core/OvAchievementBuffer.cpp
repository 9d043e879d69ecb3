/*
 * Filters achievement and leaderboard reports against the last values queued, then passes the ones
 * that matter to the service and, where enabled, to Game Center. The two service doPost methods
 * work in the same order: drop queued posts for the same id, queue the new signed link, then drop
 * the cached records it outdates. Their result decides whether the caller stores the new value.
 * The two dictionaries are loaded at construction and saved as values or marks are recorded, while
 * the per-day set and the last post day live in memory only.
 */
#include "ostrana/core/OvAchievementBuffer.h"

#include "ostrana/core/OstranaTrimwellSession.h"
#include "ostrana/core/OvAchievementData.h"
#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvGameCenterPostManager.h"
#include "ostrana/core/OvGameCenterSupport.h"
#include "ostrana/core/OvLeaderboardData.h"
#include "ostrana/core/OvNullPost.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvRequestIdentity.h"
#include "ostrana/core/OvServiceSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/net/Url.h"

#include <cstdio>
#include <ctime>

using platform::Value;

namespace {

// Fixed six decimals, so 12.5 is sent as "12.500000".
std::string formatF(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

/// Queues the signed notification `link`; false when it is no URL.
bool queueNotification(const std::optional<std::string>& link) {
    // A missing link (no service) and an unparsable one both end here, before anything reaches the
    // queue.
    if (!link || !platform::Url::parse(*link))
        return false;
    OvAsyncPostManager::sharedInstance().scheduleDataForPost(std::make_shared<OvNullPost>(*link));
    return true;
}

/// "<lite>name?key=id&value=v&sig=s", the id percent-encoded; none without a service.
std::optional<std::string> notificationLink(const std::string& name, const std::string& key,
                                            const std::string& id, const std::string& value) {
    auto lite = OvServiceSettings::liteBaseUrl();
    if (!lite)
        return std::nullopt;
    // The signature covers the very text sent as value, so both must come from the same string.
    // That text is not percent-encoded; callers pass "0", "1" or %f output.
    std::string sig = OvPrivateSession::sharedInstance().signatureForValue(value);
    return *lite + name + "?" + key + "=" + OvRequestIdentity::percentEncode(id) +
           "&value=" + value + "&sig=" + sig;
}

// Takes a UTC date with the full year and a 1-based month. timegm reads the fields as UTC, so the
// machine's own time zone has no effect.
time_t utcTime(int year, int month, int day, int hour) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    return ::timegm(&parts);
}

/// The day of the month of the `n`-th Sunday (1-based) of a month.
int nthSunday(int year, int month, int n) {
    std::tm parts{};
    time_t first = utcTime(year, month, 1, 12);
    ::gmtime_r(&first, &parts);
    // tm_wday is 0 for Sunday. In March 2024 the 1st was a Friday (5), giving 1 + 2 = 3, and the
    // second Sunday is 3 + 7 = 10. The % 7 matters when the month opens on a Sunday: 7 % 7 = 0
    // keeps the answer at 1 and not 8.
    int firstSunday = 1 + (7 - parts.tm_wday) % 7;
    return firstSunday + 7 * (n - 1);
}

} // namespace

OvAchievementBuffer::OvAchievementBuffer() {
    loadFromFile();
}

int OvAchievementBuffer::pacificDayOfMonth(double absoluteTime) {
    auto unix = static_cast<time_t>(platform::Clock::unixFromAbsolute(absoluteTime));
    std::tm standard{};
    time_t shifted = unix - 8 * 3600;
    ::gmtime_r(&shifted, &standard);
    int year = standard.tm_year + 1900;
    // Daylight time runs from 2:00 standard on March's second Sunday to 2:00 daylight on
    // November's first Sunday.
    time_t start = utcTime(year, 3, nthSunday(year, 3, 2), 10);
    // Both limits are UTC: 2:00 standard is 10:00 UTC, and 2:00 daylight (UTC-7) is 9:00 UTC.
    time_t end = utcTime(year, 11, nthSunday(year, 11, 1), 9);
    // The start is included and the end is not. At 07:30 UTC on 1 July the standard shift gives
    // 23:30 on 30 June, while the daylight one gives 00:30 on 1 July, so the result is 1.
    if (unix >= start && unix < end) {
        shifted = unix - 7 * 3600;
        ::gmtime_r(&shifted, &standard);
    }
    return standard.tm_mday;
}

bool OvAchievementBuffer::postAchievement(const std::string& achievementId, bool wasObtained,
                                          const std::string& description, bool alwaysPopup,
                                          const std::string& gameCenterAchievementId) {
    const Value& previous = _previousValueDict[achievementId];
    // An id with no stored value counts as changed, so a first report goes out even for false.
    if (previous.isNone() || previous.boolValue() != wasObtained) {
        bool queued = doPostAchievement(achievementId, wasObtained);
        if (!gameCenterAchievementId.empty() &&
            OvGameCenterSupport::sharedInstance().isGameCenterSupportEnabled())
            doPostGameCenterAchievement(gameCenterAchievementId, wasObtained);
        if (queued) {
            _previousValueDict.set(achievementId, wasObtained);
            writeToFile();
        }
    }

    bool marked = _popupDictionary[achievementId].boolValue();
    // A popup needs an obtained achievement and a description of at least two bytes. With
    // alwaysPopup the call returns before the mark is set, so it shows each time and uses up no
    // later first popup.
    if (wasObtained && description.size() >= 2) {
        auto& support = OvGameCenterSupport::sharedInstance();
        if (alwaysPopup) {
            if (support.presentPopup)
                support.presentPopup("Achievement", description);
            return true;
        }
        if (marked)
            return false;
        if (support.presentPopup)
            support.presentPopup("Achievement", description);
    } else if (marked) {
        return false;
    }
    _popupDictionary.set(achievementId, true);
    writeToFile();
    return true;
}

void OvAchievementBuffer::postLeaderboardResult(double value, const std::string& leaderboardId,
                                                bool lowestValFirst,
                                                const std::string& gameCenterLeaderboardId,
                                                bool isTimeBased) {
    if (logTimeAndPassedMidnightPST())
        _havePostedThisSessionDict.clear();
    // Forgetting the previous score lets the day's first one through even if it is worse. The set
    // is filled before queueing; if queueing then fails, the erased score still lets the next
    // report through.
    if (isTimeBased && !_havePostedThisSessionDict.count(leaderboardId)) {
        _havePostedThisSessionDict.insert(leaderboardId);
        _previousValueDict.erase(leaderboardId);
    }
    const Value& previous = _previousValueDict[leaderboardId];
    if (previous.isNumber()) {
        double last = previous.realValue();
        // Strictly better, so an equal score is not sent again. With lowestValFirst and a last
        // value of 42.5, 40 goes out and 42.5 or 43 does not.
        bool better = lowestValFirst ? value < last : value > last;
        if (!better)
            return;
    }
    bool queued = doPostLeaderboardResult(value, leaderboardId);
    if (!gameCenterLeaderboardId.empty() &&
        OvGameCenterSupport::sharedInstance().isGameCenterSupportEnabled())
        doPostGameCenterLeaderboardResult(value, gameCenterLeaderboardId);
    if (queued) {
        _previousValueDict.set(leaderboardId, value);
        writeToFile();
    }
}

// Older queued reports for this id are removed first, so just the newest flag waits to be sent.
// The cache is cleared even when nothing was queued.
bool OvAchievementBuffer::doPostAchievement(const std::string& achievementId, bool wasObtained) {
    clearPostQueueForAchievementId(achievementId);
    std::string value = wasObtained ? "1" : "0";
    bool queued = queueNotification(
        notificationLink("achievement_obtained", "achievementID", achievementId, value));
    clearAchievementsCache();
    return queued;
}

bool OvAchievementBuffer::doPostLeaderboardResult(double value, const std::string& leaderboardId) {
    clearPostQueueForLeaderboardId(leaderboardId);
    bool queued = queueNotification(notificationLink("leaderboard_score_obtained", "leaderboardID",
                                                     leaderboardId, formatF(value)));
    clearLeaderboardCacheForLeaderboardId(leaderboardId);
    return queued;
}

namespace {

// The post manager is started on demand and can still be absent, in which case the item is
// dropped. Clearing the same id and user before scheduling leaves the latest value waiting;
// without a known player, kNoPlayer stands for the user in both calls.
void scheduleForGameCenter(const OvGameCenterPostManager::Item& item, const std::string& id) {
    auto& support = OvGameCenterSupport::sharedInstance();
    support.startGameCenterPostManager();
    auto* queue = support.gameCenterPostManager();
    if (!queue)
        return;
    std::string user =
        support.getGameCenterLocalPlayerID().value_or(OvGameCenterPostManager::kNoPlayer);
    queue->clearPostQueueWithGameCenterId(id, user);
    queue->scheduleDataForPost(item, user);
}

} // namespace

void OvAchievementBuffer::doPostGameCenterAchievement(const std::string& gameCenterId,
                                                      bool wasObtained) {
    if (OstranaTrimwellSession::isVerboseLogEnabled())
        platform::Log::write("Posting result for GameCenter achievement");
    scheduleForGameCenter(
        OvGameCenterPostManager::achievement(gameCenterId, wasObtained ? 100.0 : 0.0),
        gameCenterId);
}

void OvAchievementBuffer::doPostGameCenterAchievementProgress(double percentage,
                                                              const std::string& gameCenterId) {
    scheduleForGameCenter(OvGameCenterPostManager::achievement(gameCenterId, percentage),
                          gameCenterId);
}

void OvAchievementBuffer::doPostGameCenterLeaderboardResult(double value,
                                                            const std::string& category) {
    if (OstranaTrimwellSession::isVerboseLogEnabled())
        platform::Log::write("Posting result to GameCenter leader board");
    // The cast drops the fraction toward zero: 99.9 is scheduled as 99.
    scheduleForGameCenter(
        OvGameCenterPostManager::score(category, static_cast<std::int64_t>(value)), category);
}

// The text has to match how notificationLink spells the key and encodes the id, or older posts
// would stay queued.
void OvAchievementBuffer::clearPostQueueForAchievementId(const std::string& achievementId) {
    // The "&" ends the id, so clearing "abc" leaves a queued "abcd" alone.
    OvAsyncPostManager::sharedInstance().clearPostsWithPartialUrlString(
        "achievementID=" + OvRequestIdentity::percentEncode(achievementId) + "&");
}

void OvAchievementBuffer::clearPostQueueForLeaderboardId(const std::string& leaderboardId) {
    OvAsyncPostManager::sharedInstance().clearPostsWithPartialUrlString(
        "leaderboardID=" + OvRequestIdentity::percentEncode(leaderboardId) + "&");
}

void OvAchievementBuffer::clearAchievementsCache() {
    if (!OvFetchManager::hasSharedInstance())
        return;
    auto& fetcher = OvFetchManager::sharedInstance();
    for (const auto& record : fetcher.temporaryCache()) {
        if (dynamic_cast<OvAchievementData*>(record.get()) && record->url()) {
            // Just the first achievement record with a URL is dropped. The return must follow at
            // once, as clearUrlFromCache may change the container this loop walks.
            fetcher.clearUrlFromCache(*record->url());
            return;
        }
    }
}

void OvAchievementBuffer::clearLeaderboardCacheForLeaderboardId(const std::string& leaderboardId) {
    if (!OvFetchManager::hasSharedInstance())
        return;
    auto& fetcher = OvFetchManager::sharedInstance();
    // URLs are copied out first and cleared in a second loop, so the cache is not changed while it
    // is being walked.
    std::vector<std::string> urls;
    for (const auto& record : fetcher.temporaryCache()) {
        if (!dynamic_cast<OvLeaderboardData*>(record.get()) || !record->url())
            continue;
        auto params = OvRequestIdentity::paramDictionaryFromUrlString(*record->url());
        if (params && params->count("gameConfigID") && params->at("gameConfigID") == leaderboardId)
            urls.push_back(*record->url());
    }
    for (const auto& url : urls)
        fetcher.clearUrlFromCache(url);
}

bool OvAchievementBuffer::logTimeAndPassedMidnightPST() {
    int today = pacificDayOfMonth(platform::Clock::current().absoluteTime());
    bool passed = _lastPostDay && *_lastPostDay != today;
    _lastPostDay = today;
    return passed;
}

void OvAchievementBuffer::clearBuffer() {
    _previousValueDict = Value::dictionary();
    _popupDictionary = Value::dictionary();
    writeToFile();
}

// Anything that is not a dictionary, a missing key included, becomes an empty one.
void OvAchievementBuffer::loadFromFile() {
    auto& store = OvDataStore::sharedInstance();
    const Value& values = store.dictionary()[kValuesKey];
    _previousValueDict = values.isDictionary() ? values : Value::dictionary();
    const Value& popups = store.dictionary()[kPopupsKey];
    _popupDictionary = popups.isDictionary() ? popups : Value::dictionary();
}

void OvAchievementBuffer::writeToFile() {
    auto& store = OvDataStore::sharedInstance();
    store.dictionary().set(kValuesKey, _previousValueDict);
    store.dictionary().set(kPopupsKey, _popupDictionary);
    store.writeToFile();
}
