/*
 * Checks the conversion between Unix and absolute seconds, the system and manual clocks, and the
 * calendar's step between absolute seconds and local date fields. Absolute time counts from the
 * start of 2001 in UTC. The breakdown depends on the time zone of the process, so its fixture sets
 * TZ before each case and puts a value back afterwards. The manual clock is reached through the
 * test host, which has to exist before the current clock is read.
 */
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/SystemClock.h"
#include "support/TestHost.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using platform::Calendar;
using platform::Clock;
using platform::DateComponents;

namespace {

TEST(Clock, TheTwoReferenceDatesAre978307200SecondsApart) {
    EXPECT_DOUBLE_EQ(Clock::absoluteFromUnix(978307200.0), 0.0);
    EXPECT_DOUBLE_EQ(Clock::unixFromAbsolute(0.0), 978307200.0);
}

TEST(Clock, TheSystemClockIsNearTheWallClockAndMonotonic) {
    platform::SystemClock clock;
    double unixNow = static_cast<double>(std::time(nullptr));
    // std::time gives whole seconds, so it can lag the clock by almost one; the tolerance of 2
    // leaves room for that and for the time between the two reads.
    EXPECT_NEAR(Clock::unixFromAbsolute(clock.absoluteTime()), unixNow, 2.0);
    double a = clock.mediaTime();
    double b = clock.mediaTime();
    EXPECT_GE(b, a);
    EXPECT_FALSE(clock.isManual());
}

TEST(Clock, TheManualClockMovesOnlyForwardAndOnlyWhenTold) {
    testsupport::TestHost host;
    Clock& clock = Clock::current();
    EXPECT_TRUE(clock.isManual());
    double absolute = clock.absoluteTime();
    double media = clock.mediaTime();
    host.clock().advance(2.5);
    EXPECT_DOUBLE_EQ(clock.absoluteTime(), absolute + 2.5);
    EXPECT_DOUBLE_EQ(clock.mediaTime(), media + 2.5);
    // The target is 2.5 seconds in the past by now, so the clock has to stay where it is.
    host.clock().advanceTo(media);
    EXPECT_DOUBLE_EQ(clock.mediaTime(), media + 2.5);
}

struct Breakdown {
    const char* tz;
    double absolute;
    DateComponents local;
};

class CalendarBreakdown : public ::testing::TestWithParam<Breakdown> {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        // Copied into a string because the setenv that follows may invalidate the pointer getenv
        // returned.
        saved = old ? old : "";
        ::setenv("TZ", GetParam().tz, 1);
        ::tzset();
    }
    void TearDown() override {
        ::setenv("TZ", saved.c_str(), 1);
        ::tzset();
    }
    std::string saved;
};

TEST_P(CalendarBreakdown, BreaksDownAndBuildsBack) {
    const auto& c = GetParam();
    DateComponents got = Calendar::components(c.absolute);
    EXPECT_EQ(got.year, c.local.year);
    EXPECT_EQ(got.month, c.local.month);
    EXPECT_EQ(got.day, c.local.day);
    EXPECT_EQ(got.hour, c.local.hour);
    EXPECT_EQ(got.minute, c.local.minute);
    EXPECT_NEAR(got.second, c.local.second, 1e-6);
    // Built from the expected fields, not from `got`, so an error in one direction cannot cancel
    // out in the other.
    auto back = Calendar::absoluteTime(c.local);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(*back, c.absolute, 1e-6);
}

// The third row is 12630.75 seconds after the first: 3 hours, 30 minutes and 30.75 seconds, so
// 09:00:00 becomes 12:30:30.75.
INSTANTIATE_TEST_SUITE_P(Table, CalendarBreakdown,
                         ::testing::Values(
                             // The test host's start, 2026-03-02 09:00:00 UTC.
                             Breakdown{"UTC", 794134800.0, {2026, 3, 2, 9, 0, 0.0}},
                             Breakdown{"UTC", 0.0, {2001, 1, 1, 0, 0, 0.0}},
                             Breakdown{"UTC", 794147430.75, {2026, 3, 2, 12, 30, 30.75}},
                             // One hour east of UTC in winter, two in summer.
                             Breakdown{"Europe/Berlin", 794134800.0, {2026, 3, 2, 10, 0, 0.0}},
                             Breakdown{"Europe/Berlin", 804078000.0, {2026, 6, 25, 13, 0, 0.0}}));

TEST(Calendar, OutOfRangeFieldsRollOver) {
    testsupport::TestHost host;
    // Month 13 of 2026 carries into the year and gives January 2027.
    auto a = Calendar::absoluteTime({2026, 13, 1, 0, 0, 0});
    auto b = Calendar::absoluteTime({2027, 1, 1, 0, 0, 0});
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(*a, *b);
}

} // namespace
