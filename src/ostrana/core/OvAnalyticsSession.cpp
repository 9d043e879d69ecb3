/*
 * Counts session minutes with a repeating timer, decides when analytics are due and keeps the
 * figures a record reports. Each tick saves the minute count and the time, so the next session can
 * tell how long the last one ran and when it stopped. initialiseAnalyticsDataAndBeginNewSession
 * copies those saved values into members. While a previous session id is set, the getters that
 * choose by it describe that session; otherwise they describe the current one.
 */
#include "ostrana/core/OvAnalyticsSession.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvGameSession.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Uuid.h"

#include <cmath>

using platform::Value;

namespace {

constexpr const char* kCurrentSessionMins = "currentsessionmins";
// Despite the name this holds a point in time, the last tick in seconds since 1970 on the
// analytics clock, not a length.
constexpr const char* kLastSessionInterval = "lastsessioninterval";
constexpr const char* kLastSessionDataInterval = "lastsessiondatainterval";
constexpr const char* kSessionIndex = "analyticssessionidx";
constexpr const char* kLastSessionId = "lastanalyticssessionid";
constexpr const char* kPreviousSessionMins = "analyticsprevioussessionmins";
constexpr const char* kPreviousSessionInterval = "analyticsprevsessioninterval";
constexpr const char* kLastSessionStartTime = "lastsessionstarttime";
constexpr const char* kPostedFinalOnExit = "postedfinalsessiondataonexit";

OvDataStore& store() {
    return OvDataStore::sharedInstance();
}

const Value& stored(std::string_view key) {
    return store().dictionary()[key];
}

// A stored number; anything else (absent, another type) is unknown.
std::optional<double> storedNumber(std::string_view key) {
    const Value& value = stored(key);
    if (!value.isNumber() || value.type() == Value::Type::Bool)
        return std::nullopt;
    return value.realValue();
}

int storedInteger(std::string_view key, int unknown) {
    auto number = storedNumber(key);
    return number ? static_cast<int>(*number) : unknown;
}

double analyticsNow() {
    return store().intervalSince1970WithAnalyticOffset();
}

double realNow() {
    return platform::Clock::unixFromAbsolute(platform::Clock::current().absoluteTime());
}

} // namespace

OvAnalyticsSession::~OvAnalyticsSession() {
    stopTimer();
}

void OvAnalyticsSession::stopTimer() {
    // The timer is held weakly, so dropping the pointer would not stop it; it has to be
    // invalidated. The destructor relies on this, as the timer's callback captures this object.
    if (auto timer = _everyMinuteTimer.lock())
        timer->invalidate();
    _everyMinuteTimer.reset();
}

bool OvAnalyticsSession::isTimerRunning() const {
    auto timer = _everyMinuteTimer.lock();
    return timer && timer->isValid();
}

void OvAnalyticsSession::analyticsWillResignActive() {
    stopTimer();
}

void OvAnalyticsSession::analyticsDidBecomeActive() {
    int gap = analyticsMinutesSinceLastStoredData();
    // Nothing here begins a background task, so there is none to end.
    bgTask = kInvalidBackgroundTask;
    // After a short gap the timer just restarts and the minute count goes on. A long gap, or the
    // "YES" left by a final post, begins a new session, which starts its own timer.
    if (gap > kNewSessionGapMinutes || stored(kPostedFinalOnExit) == Value("YES")) {
        initialiseAnalyticsDataAndBeginNewSession(true);
        prepareAnalyticsDataForPosting();
    } else {
        setupAnalyticsTimer();
    }
}

void OvAnalyticsSession::initialiseAnalyticsDataAndBeginNewSession(bool countLaunch) {
    double now = analyticsNow();
    auto& dictionary = store().dictionary();

    if (stored(kLastSessionId).isString()) {
        _analyticsPreviousSessionId = stored(kLastSessionId).stringValue();
    } else {
        // With no stored id, "-1" still counts as a set previous id, so the getters report the
        // earlier session. After a final post the id stays empty and they turn to the current one.
        // The mark is erased once it has been read.
        if (stored(kPostedFinalOnExit) != Value("YES"))
            _analyticsPreviousSessionId = "-1";
        else
            _analyticsPreviousSessionId.reset();
        dictionary.erase(kPostedFinalOnExit);
    }
    _previousSessionLastSessionMinutes = storedInteger(kPreviousSessionMins, -1);
    _previousSessionMinsSinceLastSession = storedInteger(kPreviousSessionInterval, -1);
    // Seen from the new session, the stored minutes are the length of the one that just ended.
    // They must be read before clockSessionMinutes(0) below overwrites them.
    _currentSessionLastSessionMinutes = storedInteger(kCurrentSessionMins, -1);
    auto lastTick = storedNumber(kLastSessionInterval);
    _currentSessionMinsSinceLastSession =
        lastTick ? static_cast<int>(std::trunc((now - *lastTick) / 60.0)) : -1;
    _currentSessionPostIndex = storedInteger(kSessionIndex, 0);
    _analyticsCurrentSessionId.reset();
    _currentSessionStartTimestamp = now;

    if (auto start = storedNumber(kLastSessionStartTime)) {
        _previousSessionStartTimestamp = *start;
    } else {
        double gapMinutes =
            lastTick ? (now - *lastTick) / 60.0 : double(_currentSessionMinsSinceLastSession);
        // With no stored start, it is estimated by going back over the gap and the session's
        // length: 30 idle minutes after a 12-minute session put the start 42 minutes ago.
        double estimate = realNow() - (gapMinutes + _currentSessionLastSessionMinutes) * 60.0;
        _previousSessionStartTimestamp =
            std::isfinite(estimate) ? estimate : _currentSessionStartTimestamp;
    }
    _currentSessionMinutes = 0;
    postCurrentSessionAnalytics = false;

    if (countLaunch) {
        store().setAppSessionCount();
        OvGameSession::sharedInstance().logApplicationInstallEvent();
        // Saves minute 0 and the time without posting, as the flag is still false and minutes is
        // not above 0. Raising the flag only afterwards leaves the post to a later call.
        clockSessionMinutes(0);
        setupAnalyticsTimer();
        postCurrentSessionAnalytics = true;
    }
}

void OvAnalyticsSession::setupAnalyticsTimer() {
    // Stopping the old timer first keeps two from counting each minute twice.
    stopTimer();
    _everyMinuteTimer = platform::Timer::schedule(
        kMinuteInterval, true, [this](platform::Timer&) { everyMinuteMethod(); });
}

void OvAnalyticsSession::everyMinuteMethod() {
    ++_currentSessionMinutes;
    clockSessionMinutes(_currentSessionMinutes);
}

void OvAnalyticsSession::clockSessionMinutes(int minutes) {
    // With no callback set the interface counts as closed. While it is open no new post is
    // decided, though one already flagged still goes out below.
    bool interfaceOpen = isMainInterfaceOpen && isMainInterfaceOpen();
    if (!interfaceOpen && minutes > 0 && !postCurrentSessionAnalytics) {
        int sinceLastPost = analyticsMinutesSinceLastSessionData();
        // Past the repost interval a post is due only if there is usage to report; within it, only
        // if the result is negative, such as the -1 for no stored post time.
        if (sinceLastPost > kRepostMinutes)
            postCurrentSessionAnalytics = store().currentUsageData().count() > 0;
        else
            postCurrentSessionAnalytics = sinceLastPost < 0;
    }
    if (postCurrentSessionAnalytics) {
        postCurrentSessionAnalyticsData();
        postCurrentSessionAnalytics = false;
    }
    auto& dictionary = store().dictionary();
    dictionary.set(kCurrentSessionMins, minutes);
    dictionary.set(kLastSessionInterval, analyticsNow());
    store().writeToFile();
}

void OvAnalyticsSession::initialiseAnalyticsSessionId() {
    if (!_analyticsCurrentSessionId)
        _analyticsCurrentSessionId = platform::Uuid::make();
}

std::optional<std::string> OvAnalyticsSession::analyticsSessionId() const {
    return _analyticsPreviousSessionId ? _analyticsPreviousSessionId : _analyticsCurrentSessionId;
}

int OvAnalyticsSession::analyticsMinutesSinceLastSession() const {
    return _analyticsPreviousSessionId ? _previousSessionMinsSinceLastSession
                                       : _currentSessionMinsSinceLastSession;
}

int OvAnalyticsSession::analyticsLastSessionDuration() const {
    return _analyticsPreviousSessionId ? _previousSessionLastSessionMinutes
                                       : _currentSessionLastSessionMinutes;
}

int OvAnalyticsSession::analyticsSessionDuration() const {
    // For the previous session this is the minute count that was stored when the new one began,
    // hence the current-session member; analyticsLastSessionDuration then goes one session further
    // back.
    return _analyticsPreviousSessionId ? _currentSessionLastSessionMinutes : _currentSessionMinutes;
}

double OvAnalyticsSession::analyticsSessionStartTimestamp() const {
    return _analyticsPreviousSessionId ? _previousSessionStartTimestamp
                                       : _currentSessionStartTimestamp;
}

int OvAnalyticsSession::analyticsSessionTimeSinceStart() const {
    return static_cast<int>(std::trunc((analyticsNow() - analyticsSessionStartTimestamp()) / 60.0));
}

double OvAnalyticsSession::analyticsSessionCurrentTimestamp() const {
    return realNow();
}

int OvAnalyticsSession::analyticsMinutesSinceLastSessionData() const {
    auto last = storedNumber(kLastSessionDataInterval);
    if (!last)
        return -1;
    // Rounds up where the other gaps truncate: 61 seconds since the last post give 2.
    return static_cast<int>(std::ceil((analyticsNow() - *last) / 60.0));
}

int OvAnalyticsSession::analyticsMinutesSinceLastStoredData() const {
    auto last = storedNumber(kLastSessionInterval);
    if (!last)
        return -1;
    return static_cast<int>(std::trunc((realNow() - *last) / 60.0));
}

void OvAnalyticsSession::postCurrentSessionAnalyticsData() {
    if (analyticsPoster)
        analyticsPoster();
}

// OvAnalyticData::populateWithCurrentData calls this at its end, so that record keeps the old
// index and interval and the next one gets the new.
void OvAnalyticsSession::analyticsUpdateCurrentSessionDataForNextPost() {
    auto& dictionary = store().dictionary();
    dictionary.set(kLastSessionDataInterval, analyticsNow());
    ++_currentSessionPostIndex;
    dictionary.set(kSessionIndex, _currentSessionPostIndex);
    store().writeToFile();
}

// The order matters. Stored values move into the members first, without counting a launch; usage
// is made ready before the post; the old keys are erased after it. The "YES" is written last,
// since the first step may erase it, and makes the next return to activity begin a new session.
void OvAnalyticsSession::postCurrentSessionAnalyticsDataAsFinalData() {
    initialiseAnalyticsDataAndBeginNewSession(false);
    store().moveUsageDataToReadyToGo();
    postPreviousSessionAnalyticsData();
    platform::Log::write("Clearing old analytics data");
    auto& dictionary = store().dictionary();
    for (const char* key :
         {kLastSessionId, kPreviousSessionInterval, kPreviousSessionMins, kLastSessionStartTime})
        dictionary.erase(key);
    dictionary.set(kPostedFinalOnExit, "YES");
    store().writeToFile();
}
