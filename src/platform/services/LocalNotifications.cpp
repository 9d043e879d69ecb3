#include "platform/services/LocalNotifications.h"

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileAside.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"

#include <cmath>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kListKey = "notifications";

std::unique_ptr<LocalNotifications>& sharedList() {
    static std::unique_ptr<LocalNotifications> notifications;
    return notifications;
}

const char* repeatName(RepeatInterval interval) {
    switch (interval) {
    case RepeatInterval::Day:
        return "day";
    case RepeatInterval::Week:
        return "week";
    case RepeatInterval::None:
        break;
    }
    return "none";
}

RepeatInterval repeatFromName(const std::string& name) {
    if (name == "day")
        return RepeatInterval::Day;
    if (name == "week")
        return RepeatInterval::Week;
    return RepeatInterval::None;
}

Value encode(const LocalNotification& n) {
    return Value::dictionary()
        .set("fireDate", Value::Date{n.fireDate})
        .set("timeZone", n.timeZone)
        .set("alertBody", n.alertBody)
        .set("alertAction", n.alertAction)
        .set("repeatInterval", repeatName(n.repeatInterval))
        .set("soundName", n.soundName)
        .set("userInfo", n.userInfo.isNone() ? Value::dictionary() : n.userInfo)
        .set("applicationIconBadgeNumber", n.applicationIconBadgeNumber);
}

std::optional<LocalNotification> decode(const Value& v) {
    auto date = v["fireDate"].dateValue();
    if (!v.isDictionary() || !date)
        return std::nullopt;
    LocalNotification n;
    n.fireDate = date->absoluteTime;
    n.timeZone = v["timeZone"].stringValue();
    n.alertBody = v["alertBody"].stringValue();
    n.alertAction = v["alertAction"].stringValue();
    n.repeatInterval = repeatFromName(v["repeatInterval"].stringValue());
    n.soundName = v["soundName"].stringValue();
    n.userInfo = v["userInfo"];
    n.applicationIconBadgeNumber = v["applicationIconBadgeNumber"].intValue(0);
    return n;
}

// Occurrence `k` (0 the fire date itself) of a repeating notification.
double occurrence(const LocalNotification& n, long k) {
    int days = n.repeatInterval == RepeatInterval::Week ? 7 : 1;
    if (n.timeZone.empty())
        return n.fireDate + static_cast<double>(k) * days * 86400.0;
    // On the wall clock: the same time of day, `days` later, across changes of the offset.
    DateComponents c = Calendar::components(n.fireDate);
    c.day += static_cast<int>(k) * days;
    return Calendar::absoluteTime(c).value_or(n.fireDate + static_cast<double>(k) * days * 86400.0);
}

} // namespace

LocalNotifications& LocalNotifications::shared() {
    auto& notifications = sharedList();
    if (!notifications)
        notifications =
            std::make_unique<LocalNotifications>(Paths::preferences() / "LocalNotifications.plist");
    return *notifications;
}

void LocalNotifications::resetShared() {
    sharedList().reset();
}

LocalNotifications::LocalNotifications(fs::path path)
    : file(std::move(path)), deliveredUpTo(Clock::current().absoluteTime()) {
    std::error_code error;
    // Whatever stands there is read or set aside: a link in a loop is no missing file.
    if (RegularFile::entryExists(file)) {
        auto stored = PropertyList::readFile(file, kMaxFileBytes);
        const Value::Array* entries = stored ? (*stored)[kListKey].arrayValue() : nullptr;
        if (entries) {
            for (const auto& entry : *entries)
                if (auto n = decode(entry))
                    list.push_back(std::move(*n));
            kept = true;
        } else {
            fs::path aside = FileAside::move(file, "unreadable", error);
            Log::write("Local notifications " + file.string() + " unreadable; moved aside to " +
                       aside.string() + (error ? " (failed: " + error.message() + ")" : ""));
        }
    }
    arm();
    // The delivery timer is held with the rest while the application is in the background:
    // on its return the timer is set again by the wall clock, so a reminder that came due
    // while away is handed over at once, and once.
    NotificationCenter::defaultCenter().addObserver(this,
                                                    Application::kWillEnterForegroundNotification,
                                                    [this](const Notification&) { arm(); });
}

LocalNotifications::~LocalNotifications() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (auto t = timer.lock())
        t->invalidate();
}

void LocalNotifications::scheduleLocalNotification(const LocalNotification& notification) {
    list.push_back(notification);
    if (!save())
        Log::write("Local notification \"" + notification.alertBody +
                   "\" scheduled for this run only: it could not be kept");
    arm();
}

void LocalNotifications::cancelAllLocalNotifications() {
    // Nothing to cancel writes nothing: scheduling anew after a lost file (cancel, then
    // schedule) then leaves no empty list behind for a kill between the two.
    if (list.empty())
        return;
    list.clear();
    save();
    arm();
}

std::optional<double> LocalNotifications::nextFireDate(const LocalNotification& n, double after) {
    if (n.fireDate >= after)
        return n.fireDate;
    if (n.repeatInterval == RepeatInterval::None)
        return std::nullopt;
    double period = (n.repeatInterval == RepeatInterval::Week ? 7 : 1) * 86400.0;
    // Start a step early, as wall-clock days are not all 86400 s long, and walk forward.
    long k = std::max(0L, static_cast<long>(std::floor((after - n.fireDate) / period)) - 1);
    double date = occurrence(n, k);
    while (date < after)
        date = occurrence(n, ++k);
    return date;
}

bool LocalNotifications::save() {
    Value entries = Value::array();
    for (const auto& n : list)
        entries.append(encode(n));
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    kept = PropertyList::writeFile(file, Value::dictionary().set(kListKey, entries));
    return kept;
}

void LocalNotifications::arm() {
    if (auto t = timer.lock())
        t->invalidate();
    timer.reset();
    std::optional<double> next;
    for (const auto& n : list) {
        // Strictly after what was delivered: an occurrence is handed over once.
        auto date = nextFireDate(n, std::nextafter(deliveredUpTo, HUGE_VAL));
        if (date && (!next || *date < *next))
            next = date;
    }
    if (!next)
        return;
    double delay = std::max(0.0, *next - Clock::current().absoluteTime());
    timer = Timer::schedule(
        delay, false, [this](Timer&) { deliverDue(); }, RunLoopMode::Common);
}

void LocalNotifications::deliverDue() {
    double now = Clock::current().absoluteTime();
    std::vector<LocalNotification> due;
    std::vector<LocalNotification> kept;
    for (auto& n : list) {
        auto date = nextFireDate(n, std::nextafter(deliveredUpTo, HUGE_VAL));
        bool isDue = date && *date <= now;
        if (isDue)
            due.push_back(n);
        if (!isDue || n.repeatInterval != RepeatInterval::None)
            kept.push_back(n);
    }
    deliveredUpTo = now;
    if (kept.size() != list.size()) {
        list = std::move(kept);
        save();
    }
    arm();
    for (const auto& n : due)
        Application::shared().receiveLocalNotification(n);
}

} // namespace platform
