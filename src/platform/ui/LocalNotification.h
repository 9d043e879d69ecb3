#pragma once

#include "platform/foundation/Value.h"

#include <string>

namespace platform {

/// How often a local notification comes again after its first fire date.
enum class RepeatInterval { None, Day, Week };

/// A reminder the application schedules with `LocalNotifications` to be shown at a time,
/// while it runs or not. `fireDate` is an absolute time (seconds since 2001).
struct LocalNotification {
    double fireDate = 0;
    /// "" for an absolute fire date; "default" for the device's time zone, as the phone
    /// keeps it (the date then follows the wall clock when the zone changes).
    std::string timeZone;
    std::string alertBody;
    std::string alertAction;
    RepeatInterval repeatInterval = RepeatInterval::None;
    /// "default" for the system's sound; "" for none.
    std::string soundName;
    Value userInfo;
    int applicationIconBadgeNumber = 0;

    bool operator==(const LocalNotification&) const = default;
};

} // namespace platform
