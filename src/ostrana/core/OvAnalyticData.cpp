/*
 * Builds the analytics record from the device, the session counters, the game session and the
 * ready logs, and later clears those logs once delivery is announced. populateWithCurrentData
 * serialises the body after its last change to the data, and only then moves the session counters
 * on. clearReadyLogsAfterDelivery uses the log names noted there and the record's URL, so both
 * must be in place before it is called.
 */
#include "ostrana/core/OvAnalyticData.h"

#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvGameCenterSupport.h"
#include "ostrana/core/OvGameSession.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvRequestIdentity.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Reachability.h"

#include <cstdlib>
#include <memory>
#include <sys/utsname.h>

using platform::NotificationCenter;
using platform::Value;

namespace {

std::string machine() {
    struct utsname names {};
    return ::uname(&names) == 0 ? std::string(names.machine) : std::string();
}

/// The user's first language from the locale settings ("en_GB.UTF-8" gives "en-GB").
std::optional<std::string> preferredLanguage() {
    // The first variable naming a real language wins. LANGUAGE can hold a list, so "de:fr" is cut
    // at the colon to "de"; "C.UTF-8" is cut to "C", which names no language, and the search goes
    // on.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string text(value);
        text = text.substr(0, text.find_first_of(":.@"));
        if (text.empty() || text == "C" || text == "POSIX")
            continue;
        for (auto& c : text)
            if (c == '_')
                c = '-';
        return text;
    }
    return std::nullopt;
}

} // namespace

// populateWithCurrentData writes into this dictionary by reference, so it has to exist from the
// start.
OvAnalyticData::OvAnalyticData() {
    setDataType(static_cast<int>(ServerDataType::Analytic));
    setMainDataDictionary(Value::dictionary());
}

void OvAnalyticData::populateWithCurrentData() {
    auto& session = OvPrivateSession::sharedInstance();
    auto& analytics = session.analytics();
    auto& store = OvDataStore::sharedInstance();
    Value& data = mainDataDictionary();

    data.set("osversion", OvPrivateSession::systemVersion());
    data.set("devicemodel", "Linux desktop");
    data.set("deviceuname", machine());
    // Optional keys are erased when there is no value, so a record filled a second time does not
    // carry an old one.
    if (auto language = preferredLanguage())
        data.set("preferredlang", *language);
    else
        data.erase("preferredlang");

    Value extra = Value::dictionary();
    // Read before the update at the end of this method: a post made at index 0 says 0, and the
    // next one says 1.
    extra.set("clientSessionPostIndex", analytics.analyticsSessionPostIndex());
    extra.set("clientSessionTimestamp", analytics.analyticsSessionCurrentTimestamp());
    extra.set("currentSessionDuration", analytics.analyticsSessionDuration());
    extra.set("minsSinceLastSessionDataPosted", analytics.analyticsMinutesSinceLastSessionData());
    extra.set("clientSessionStartTimestamp", analytics.analyticsSessionStartTimestamp());
    extra.set("minsSinceClientSessionStart", analytics.analyticsSessionTimeSinceStart());
    extra.set("clientSessionFinalPost", analytics.analyticsIsFinalSessionPost());
    extra.set("sdkVersion", OvRequestIdentity::kLibraryVersion);
    if (!store.lastUserLevel().isNone())
        extra.set("lastUserLevel", store.lastUserLevel());

    auto sessionId = analytics.analyticsSessionId();
    data.set("clientsessionid", sessionId ? Value(*sessionId) : Value());
    data.set("extrasessiondata", std::move(extra));
    data.set("analyticsversion", kAnalyticsVersion);
    if (session.appId())
        data.set("appid", *session.appId());
    else
        data.erase("appid");
    data.set("appversion", session.version());
    data.set("lastsessionlength", analytics.analyticsLastSessionDuration());
    data.set("minssincelast", analytics.analyticsMinutesSinceLastSession());
    data.set("gamesession", OvGameSession::sharedInstance().gameSessionAnalytics());
    int reachability =
        session.getReachability()
            ? static_cast<int>(session.getReachability()->currentReachabilityStatus())
            : 0;
    data.set("connection", reachability == 1 ? "cell" : reachability == 2 ? "wifi" : "none");

    // The logs stay in the DataStore until this record is delivered.
    _takenLogs.clear();
    struct Log {
        const char* key;
        const Value& ready;
    };
    const Log logs[] = {{"usage", store.readyToGoOstranaUsageData()},
                        {"impression", store.readyToGoImpressionData()},
                        {"gameusage", store.readyToGoGameUsageData()}};
    for (const auto& log : logs) {
        // A log that is not ready leaves neither a key in the body nor a name in _takenLogs, so
        // delivery does not clear a log that this record did not carry.
        if (log.ready.isNone()) {
            data.erase(log.key);
            continue;
        }
        data.set(log.key, log.ready);
        _takenLogs.push_back(log.key);
    }
    auto& gameCenter = OvGameCenterSupport::sharedInstance();
    auto player = gameCenter.isGameCenterSupportEnabled() ? gameCenter.getGameCenterLocalPlayerID()
                                                          : std::nullopt;
    if (player)
        data.set("gkplayerid", *player);
    else
        data.erase("gkplayerid");
    auto body = platform::Json::serialize(data);
    setPostData(Data(body.begin(), body.end()));
    analytics.analyticsUpdateCurrentSessionDataForNextPost();
}

void OvAnalyticData::clearReadyLogsAfterDelivery() {
    if (!url() || _takenLogs.empty())
        return;
    auto& center = NotificationCenter::defaultCenter();
    // The callback needs its own token to unregister, but the token is known only after
    // addObserver returns; the shared pointer bridges that. The names are copied, so the callback
    // does not depend on this record staying alive.
    auto token = std::make_shared<NotificationCenter::Token>(0);
    auto taken = _takenLogs;
    *token = center.addObserver(
        token.get(), *url(),
        [token, taken](const platform::Notification& notification) {
            // A missing status reads as -1. Any status but 1 returns with the observer still
            // registered, so a later delivery under the same URL can still clear the logs.
            if (notification.userInfo["status"].integerValue(-1) != 1)
                return;
            auto& store = OvDataStore::sharedInstance();
            for (const auto& log : taken) {
                // The last branch takes every other name, so a fourth kind of log would need its
                // own branch here.
                if (log == "usage")
                    store.clearReadyToGoOstranaUsageData();
                else if (log == "impression")
                    store.clearReadyToGoImpressionData();
                else
                    store.clearReadyToGoGameUsageData();
            }
            store.writeToFile();
            // Removal comes last because it may destroy this callback and what it captured.
            NotificationCenter::defaultCenter().removeObserver(*token);
        },
        &OvAsyncPostManager::sharedInstance());
}
