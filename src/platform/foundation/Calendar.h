#pragma once

#include <optional>

namespace platform {

/// A Gregorian date and time of day in the local time zone.
struct DateComponents {
    int year = 2001;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    double second = 0;
    bool operator==(const DateComponents&) const = default;
};

/// The Gregorian calendar in the process's local time zone (`TZ`).
class Calendar {
public:
    static DateComponents components(double absoluteTime);
    /// The absolute time of a local date and time; nothing for a date the calendar cannot
    /// represent. Out-of-range fields roll over (month 13 is January of the next year).
    static std::optional<double> absoluteTime(const DateComponents& components);
};

} // namespace platform
