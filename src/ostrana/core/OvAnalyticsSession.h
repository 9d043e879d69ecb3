#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Timer;
}

/// The running account of the player's play sessions that an analytic record reports: an
/// identifier per session, the minutes played, the gap since the previous session, start
/// times and a post counter. A repeating 60-second timer on the main run loop counts the
/// minutes and stores them in the DataStore ("currentsessionmins" and the time of the tick,
/// "lastsessioninterval"), so the account survives the process. A session begins at launch
/// and whenever the application becomes active more than five minutes after the last tick.
///
/// Two clocks: the analytics clock (now plus the DataStore's analytics offset) for what is
/// stored, and the real clock for the gap on becoming active; both read `Clock::current()`.
///
/// Nothing posts an analytic record in this edition: the posting operations do nothing
/// but hand over to `analyticsPoster` when one is set. The private session owns this and
/// forwards the life-cycle moments to it. Main thread only.
class OvAnalyticsSession {
public:
    static constexpr double kMinuteInterval = 60.0;
    /// Becoming active after more than this many whole minutes begins a new session.
    static constexpr int kNewSessionGapMinutes = 5;
    /// The session may post again once its last post is more than this many minutes old.
    static constexpr int kRepostMinutes = 30;
    /// The platform's "no background task".
    static constexpr unsigned kInvalidBackgroundTask = 0;

    OvAnalyticsSession() = default;
    ~OvAnalyticsSession();
    OvAnalyticsSession(const OvAnalyticsSession&) = delete;
    OvAnalyticsSession& operator=(const OvAnalyticsSession&) = delete;

    /// Whether the main interface is open (the minute tick does not mark a post then).
    std::function<bool()> isMainInterfaceOpen;
    /// Posts the current session's data; none in this edition.
    std::function<void()> analyticsPoster;

    // Life cycle.
    void analyticsSignificantTimeChange() { postCurrentSessionAnalytics = true; }
    void analyticsWillResignActive();
    void analyticsDidBecomeActive();
    void analyticsDidEnterBackground() {}
    void analyticsWillEnterForeground() {}
    void analyticsWillTerminate() {}

    // Clock and sessions.
    /// Begins a session. A counted one (each launch, and a return after more than five
    /// minutes) also raises the session count, logs the game's install event the first
    /// time ever ("GAME_APP_INSTALL", `OvGameSession`) and starts the minute clock.
    void initialiseAnalyticsDataAndBeginNewSession(bool countLaunch);
    void setupAnalyticsTimer();
    void everyMinuteMethod();
    void clockSessionMinutes(int minutes);
    void initialiseAnalyticsSessionId();
    bool isTimerRunning() const;

    // Readings for the analytic record.
    std::optional<std::string> analyticsSessionId() const;
    bool analyticsIsFinalSessionPost() const { return _analyticsPreviousSessionId.has_value(); }
    int analyticsMinutesSinceLastSession() const;
    int analyticsLastSessionDuration() const;
    int analyticsSessionDuration() const;
    int analyticsSessionPostIndex() const { return _currentSessionPostIndex; }
    double analyticsSessionStartTimestamp() const;
    int analyticsSessionTimeSinceStart() const;
    double analyticsSessionCurrentTimestamp() const;
    /// Minutes since "lastsessiondatainterval" on the analytics clock, rounded up; -1 when
    /// there is none.
    int analyticsMinutesSinceLastSessionData() const;
    /// Minutes since "lastsessioninterval" on the real clock, truncated; -1 when none.
    int analyticsMinutesSinceLastStoredData() const;

    // Posting.
    void prepareAnalyticsDataForPosting() {}
    void postPreviousSessionAnalyticsData() {}
    void postCurrentSessionAnalyticsData();
    void analyticsUpdateCurrentSessionDataForNextPost();
    void postCurrentSessionAnalyticsDataAsFinalData();

    // The account, for the analytic record and for tests.
    const std::optional<std::string>& previousSessionId() const {
        return _analyticsPreviousSessionId;
    }
    const std::optional<std::string>& currentSessionId() const {
        return _analyticsCurrentSessionId;
    }
    int currentSessionMinutes() const { return _currentSessionMinutes; }
    int currentSessionLastSessionMinutes() const { return _currentSessionLastSessionMinutes; }
    int currentSessionMinsSinceLastSession() const { return _currentSessionMinsSinceLastSession; }
    int previousSessionLastSessionMinutes() const { return _previousSessionLastSessionMinutes; }
    int previousSessionMinsSinceLastSession() const { return _previousSessionMinsSinceLastSession; }
    double currentSessionStartTimestamp() const { return _currentSessionStartTimestamp; }
    double previousSessionStartTimestamp() const { return _previousSessionStartTimestamp; }
    bool postCurrentSessionAnalytics = false;
    bool hasPostedAnalyticDataThisSession = false;
    unsigned bgTask = kInvalidBackgroundTask;

private:
    void stopTimer();

    std::optional<std::string> _analyticsCurrentSessionId;
    std::optional<std::string> _analyticsPreviousSessionId;
    int _currentSessionMinutes = 0;
    int _currentSessionLastSessionMinutes = -1;
    int _currentSessionMinsSinceLastSession = -1;
    int _previousSessionLastSessionMinutes = -1;
    int _previousSessionMinsSinceLastSession = -1;
    int _currentSessionPostIndex = 0;
    double _currentSessionStartTimestamp = 0;
    double _previousSessionStartTimestamp = 0;
    std::weak_ptr<platform::Timer> _everyMinuteTimer; // the run loop keeps it
};
