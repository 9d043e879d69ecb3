/*
 * Checks that scheduled local notifications outlive the list object that holds them, repeat by the
 * calendar and reach the application's delegate at the right moment. Each test builds a TestHost
 * and works on the list from LocalNotifications::shared(). Dropping that list with resetShared
 * makes the next shared() call read the file again, which is how a restart is played. The delivery
 * tests install a Receiver as delegate, move the host's time on and compare what it noted.
 */
#include "platform/services/LocalNotifications.h"

#include "platform/foundation/Calendar.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Application.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <fstream>

using platform::Calendar;
using platform::DateComponents;
using platform::LocalNotification;
using platform::LocalNotifications;
using platform::RepeatInterval;

namespace {

// Notes the text and the clock reading of each delivery side by side, so entry i of one vector
// belongs to entry i of the other and a late delivery shows as a wrong time.
class Receiver : public platform::ApplicationDelegate {
public:
    void didReceiveLocalNotification(platform::Application&,
                                     const LocalNotification& notification) override {
        received.push_back(notification.alertBody);
        times.push_back(platform::Clock::current().absoluteTime());
    }
    std::vector<std::string> received;
    std::vector<double> times;
};

// Gives a moment in March 2026 as absolute time; at(2, 11, 30, 30) is 2 March, 11:30:30. The
// result is dereferenced at once, so the arguments must form a date that exists.
double at(int day, int hour, int minute, int second) {
    return *Calendar::absoluteTime(DateComponents{2026, 3, day, hour, minute, double(second)});
}

LocalNotification weekly(double fireDate) {
    LocalNotification n;
    n.fireDate = fireDate;
    n.timeZone = "default";
    n.alertBody = "Help the fish out of the jar";
    n.alertAction = "View";
    n.repeatInterval = RepeatInterval::Week;
    n.soundName = "default";
    n.userInfo = platform::Value::dictionary().set("someKey", "someValue");
    return n;
}

} // namespace

TEST(LocalNotifications, AreKeptInAFileOfTheHomeAndReadBack) {
    testsupport::TestHost host;
    auto& list = LocalNotifications::shared();
    list.cancelAllLocalNotifications();
    EXPECT_FALSE(list.isKept()) << "nothing to cancel writes nothing";
    EXPECT_FALSE(std::filesystem::exists(list.path()));
    list.scheduleLocalNotification(weekly(at(2, 11, 30, 30)));
    EXPECT_TRUE(list.isKept());
    ASSERT_TRUE(std::filesystem::exists(list.path()));
    EXPECT_EQ(list.path().parent_path().parent_path(), host.home());
    // Without this the list in memory would answer, and the checks below would say nothing about
    // the file.
    LocalNotifications::resetShared();
    auto& again = LocalNotifications::shared();
    EXPECT_TRUE(again.isKept());
    ASSERT_EQ(again.scheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(again.scheduledLocalNotifications()[0], weekly(at(2, 11, 30, 30)));
    again.cancelAllLocalNotifications();
    LocalNotifications::resetShared();
    EXPECT_TRUE(LocalNotifications::shared().scheduledLocalNotifications().empty());
}

TEST(LocalNotifications, AWeeklyOneComesAgainEverySevenDaysOnTheWallClock) {
    testsupport::TestHost host;
    auto n = weekly(at(2, 11, 30, 30));
    struct Case {
        double after;
        double expected;
    };
    // The fire date itself still counts: 11:30:30 on the 2nd gives that same moment, one second
    // later gives the 9th. Midnight on the 17th is past the occurrence on the 16th, so the answer
    // is the 23rd.
    const Case cases[] = {
        {at(2, 9, 0, 0), at(2, 11, 30, 30)},    {at(2, 11, 30, 30), at(2, 11, 30, 30)},
        {at(2, 11, 30, 31), at(9, 11, 30, 30)}, {at(16, 11, 30, 30), at(16, 11, 30, 30)},
        {at(17, 0, 0, 0), at(23, 11, 30, 30)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalNotifications::nextFireDate(n, c.after), c.expected) << c.after;
    n.repeatInterval = RepeatInterval::None;
    EXPECT_EQ(LocalNotifications::nextFireDate(n, at(3, 0, 0, 0)), std::nullopt);
}

TEST(LocalNotifications, AreHandedToTheDelegateWhenDueWhileTheApplicationRuns) {
    testsupport::TestHost host; // Monday 2 March 2026, 09:00 UTC
    auto receiver = std::make_shared<Receiver>();
    platform::Application::shared().setDelegate(receiver);
    auto& list = LocalNotifications::shared();
    list.scheduleLocalNotification(weekly(at(2, 11, 30, 30)));
    LocalNotification once;
    once.fireDate = at(2, 10, 0, 0);
    once.alertBody = "once";
    list.scheduleLocalNotification(once);
    // From 09:00 to 12:00, past both due times. The weekly one was scheduled first but is due at
    // 11:30:30, so "once" at 10:00 must arrive before it.
    host.advance(3 * 3600);
    EXPECT_EQ(receiver->received,
              (std::vector<std::string>{"once", "Help the fish out of the jar"}));
    EXPECT_EQ(receiver->times, (std::vector<double>{at(2, 10, 0, 0), at(2, 11, 30, 30)}));
    EXPECT_EQ(list.scheduledLocalNotifications().size(), 1u) << "the one-shot is gone";
    host.advance(7 * 86400);
    EXPECT_EQ(receiver->received.size(), 3u);
    EXPECT_EQ(receiver->times.back(), at(9, 11, 30, 30));
}

// In the background the application is suspended: a reminder that comes due then is handed
// over on the return, once, and the next one comes at its own time.
TEST(LocalNotifications, OneDueWhileTheApplicationIsAwayComesOnItsReturnOnce) {
    testsupport::TestHost host; // Monday 2 March 2026, 09:00 UTC
    auto receiver = std::make_shared<Receiver>();
    auto& app = platform::Application::shared();
    app.setDelegate(receiver);
    app.launch();
    auto& list = LocalNotifications::shared();
    list.scheduleLocalNotification(weekly(at(2, 11, 30, 30)));
    host.advance(3600);
    app.sendToBackground();
    host.jump(2 * 3600); // 12:00
    host.advance(60);
    EXPECT_TRUE(receiver->received.empty()) << "not while away";
    app.returnToForeground();
    // The clock stands at 12:01:00 here: 09:00 plus one hour, two hours and one minute. The
    // overdue reminder carries that time, not 11:30:30.
    host.advance(1);
    ASSERT_EQ(receiver->received.size(), 1u);
    EXPECT_EQ(receiver->times[0], at(2, 12, 1, 0));
    // From 12:01:01 on the 2nd the jump lands at 11:01:01 on the 9th, still before the due time,
    // and the hour that follows runs across 11:30:30.
    host.jump(7 * 86400 - 3600);
    host.advance(3600);
    ASSERT_EQ(receiver->received.size(), 2u);
    EXPECT_EQ(receiver->times[1], at(9, 11, 30, 30)) << "the next at its time, not held back";
}

TEST(LocalNotifications, AnUnreadableFileIsMovedAsideAndTheListStartsEmpty) {
    testsupport::TestHost host;
    auto path = LocalNotifications::shared().path();
    // The list made to learn the path is dropped, so the next shared() call meets the broken file
    // written below.
    LocalNotifications::resetShared();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "not a property list";
    EXPECT_TRUE(LocalNotifications::shared().scheduledLocalNotifications().empty());
    EXPECT_FALSE(LocalNotifications::shared().isKept()) << "what it held is gone";
    EXPECT_FALSE(std::filesystem::exists(path));
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        aside += entry.path().filename().string().find(".unreadable-") != std::string::npos;
    EXPECT_EQ(aside, 1);
}
