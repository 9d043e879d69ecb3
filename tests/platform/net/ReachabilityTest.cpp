/*
 * Checks how Reachability answers for a host name and when it announces a change, with the
 * system's network state replaced by setSystemStatusForTesting. Loopback names and the empty name
 * are tested against the opposite state, so the answer cannot come from the network. Other hosts
 * follow the state each time they are asked. With a notifier running, a change travels from the
 * state through the main loop to NotificationCenter, so the last test advances the host's loop
 * before it looks for notices.
 */
#include "platform/net/Reachability.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using platform::Reachability;

TEST(Reachability, ThisMachineIsAlwaysReachableAndNoHostNever) {
    testsupport::TestHost host;
    Reachability::setSystemStatusForTesting(Reachability::NotReachable);
    for (const char* loopback : {"127.0.0.1", "127.8.9.10", "localhost", "[::1]"})
        EXPECT_EQ(Reachability::reachabilityWithHostName(loopback)->currentReachabilityStatus(),
                  Reachability::ReachableViaWiFi)
            << loopback;
    Reachability::setSystemStatusForTesting(Reachability::ReachableViaWiFi);
    EXPECT_EQ(Reachability::reachabilityWithHostName("")->currentReachabilityStatus(),
              Reachability::NotReachable);
}

TEST(Reachability, OtherHostsFollowTheNetworkState) {
    testsupport::TestHost host;
    // Made once, before the changes below, so a status fixed at creation would fail the loop.
    auto monitor = Reachability::reachabilityWithHostName("social.example.com");
    for (auto status : {Reachability::NotReachable, Reachability::ReachableViaWWAN,
                        Reachability::ReachableViaWiFi}) {
        Reachability::setSystemStatusForTesting(status);
        EXPECT_EQ(monitor->currentReachabilityStatus(), status);
    }
    // Takes the override away. The machine's real state is unknown here, so the check compares
    // with systemStatus instead of a constant.
    Reachability::setSystemStatusForTesting(std::nullopt);
    EXPECT_EQ(monitor->currentReachabilityStatus(), Reachability::systemStatus());
}

TEST(Reachability, ARunningNotifierTellsOfChangesOnTheMainLoop) {
    testsupport::TestHost host;
    Reachability::setSystemStatusForTesting(Reachability::ReachableViaWiFi);
    auto watched = Reachability::reachabilityWithHostName("social.example.com");
    auto quiet = Reachability::reachabilityWithHostName("other.example.com");
    std::vector<const void*> notices;
    // Observed by the name hosts know it by, written out.
    platform::NotificationCenter::defaultCenter().addObserver(
        &notices, "OstranaNetworkReachabilityChangedNotification",
        [&](const platform::Notification& n) { notices.push_back(n.object); });
    EXPECT_TRUE(watched->startNotifier());

    Reachability::setSystemStatusForTesting(Reachability::ReachableViaWWAN);
    EXPECT_TRUE(notices.empty()) << "not inside the change";
    host.advance(0.01);
    // Exactly one notice, carrying the monitor itself as its object; quiet has the same change to
    // report but was not started.
    EXPECT_EQ(notices, (std::vector<const void*>{watched.get()}));

    Reachability::setSystemStatusForTesting(Reachability::ReachableViaWWAN);
    // Two poll intervals leave room for at least one poll that finds the state unchanged.
    host.advance(Reachability::kPollInterval * 2);
    EXPECT_EQ(notices.size(), 1u) << "no change, no notice";

    watched->stopNotifier();
    Reachability::setSystemStatusForTesting(Reachability::NotReachable);
    host.advance(Reachability::kPollInterval * 2);
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_FALSE(quiet->isNotifierRunning());
    // The observer writes into the local vector, so it has to go before the vector does.
    platform::NotificationCenter::defaultCenter().removeObserver(&notices);
}
