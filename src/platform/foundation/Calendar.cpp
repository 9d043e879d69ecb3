/*
 * Converts between seconds since 2001 and local calendar fields, going through Unix time and the C
 * library. The C calls work in whole seconds, so each direction splits off the fraction and adds
 * it back.
 */
#include "platform/foundation/Calendar.h"

#include "platform/foundation/Clock.h"

#include <cmath>
#include <ctime>

namespace platform {

DateComponents Calendar::components(double absoluteTime) {
    double unix = Clock::unixFromAbsolute(absoluteTime);
    // Floor keeps the fraction positive before 1970: -0.25 gives -1 and 0.75.
    double whole = std::floor(unix);
    std::time_t seconds = static_cast<std::time_t>(whole);
    std::tm local{};
    localtime_r(&seconds, &local);
    DateComponents c;
    c.year = local.tm_year + 1900;
    c.month = local.tm_mon + 1;
    c.day = local.tm_mday;
    c.hour = local.tm_hour;
    c.minute = local.tm_min;
    c.second = local.tm_sec + (unix - whole);
    return c;
}

std::optional<double> Calendar::absoluteTime(const DateComponents& c) {
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    double whole = std::floor(c.second);
    local.tm_sec = static_cast<int>(whole);
    // Leaves it to mktime to find out whether daylight saving applies.
    local.tm_isdst = -1;
    std::time_t seconds = std::mktime(&local);
    // -1 is also the real second before 1970 UTC, which falls in local 1969 or 1970 depending on
    // the zone.
    if (seconds == static_cast<std::time_t>(-1) && !(c.year == 1969 || c.year == 1970))
        return std::nullopt;
    return Clock::absoluteFromUnix(static_cast<double>(seconds) + (c.second - whole));
}

} // namespace platform
