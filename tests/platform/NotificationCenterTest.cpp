/*
 * These tests pin down how the notification center routes a post to observers: by name, by sender,
 * and in the order of registration. Each test registers lambdas under the address of a local or of
 * the fixture, posts, and compares what the lambdas recorded with the exact sequence expected. Two
 * tests change the observer list from inside a running delivery, and another takes observers away
 * by token and by name.
 */
#include "platform/foundation/NotificationCenter.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;

namespace {

class NotificationCenterTest : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the center is fetched and destroyed after the
    // other members.
    testsupport::TestHost host;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // GoogleTest builds a new fixture for each test, so this starts empty every time.
    std::vector<std::string> heard;
};

TEST_F(NotificationCenterTest, ObserversHearPostsInTheOrderTheyWereAdded) {
    // Only the addresses matter: they tell the observers apart, and the values are never read.
    int a = 0, b = 0, c = 0;
    center.addObserver(&a, "StoreClose", [&](const Notification&) { heard.push_back("a"); });
    center.addObserver(&b, "StoreClose", [&](const Notification&) { heard.push_back("b"); });
    center.addObserver(&c, "Other", [&](const Notification&) { heard.push_back("c"); });
    center.post("StoreClose");
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
}

TEST_F(NotificationCenterTest, DeliveryCarriesObjectAndUserInfo) {
    int sender = 0;
    platform::Value seen;
    // Starts null so that a post that is never delivered fails the comparison with &sender.
    const void* from = nullptr;
    center.addObserver(this, "levelstarthidenotification", [&](const Notification& n) {
        seen = n.userInfo;
        from = n.object;
    });
    center.post("levelstarthidenotification", &sender, platform::Value::dictionary().set("k", 1));
    EXPECT_EQ(from, &sender);
    EXPECT_EQ(seen["k"].intValue(), 1);
}

TEST_F(NotificationCenterTest, ASenderFilterLimitsDelivery) {
    // Both hold 0, so only their addresses can tell the two senders apart.
    int mine = 0, other = 0;
    center.addObserver(
        this, "N", [&](const Notification&) { heard.push_back("filtered"); }, &mine);
    center.post("N", &other);
    center.post("N", &mine);
    EXPECT_EQ(heard, (std::vector<std::string>{"filtered"}));
}

TEST_F(NotificationCenterTest, AnObserverRemovedDuringDeliveryIsNotCalledAfterwards) {
    int first = 0, second = 0, third = 0;
    center.addObserver(&first, "N", [&](const Notification&) {
        heard.push_back("first");
        // Runs while the first post is being delivered, before second's turn. That post gives
        // "first", "third"; the next finds only third, which gives the last "third".
        center.removeObserver(&second);
        center.removeObserver(&first);
    });
    center.addObserver(&second, "N", [&](const Notification&) { heard.push_back("second"); });
    center.addObserver(&third, "N", [&](const Notification&) { heard.push_back("third"); });
    center.post("N");
    center.post("N");
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third", "third"}));
}

TEST_F(NotificationCenterTest, AnObserverAddedDuringDeliveryHearsTheNextPost) {
    int late = 0;
    bool added = false;
    center.addObserver(this, "N", [&](const Notification&) {
        heard.push_back("early");
        // Registers late once only. The first post gives "early" alone, the second "early",
        // "late".
        if (!added) {
            added = true;
            center.addObserver(&late, "N", [&](const Notification&) { heard.push_back("late"); });
        }
    });
    center.post("N");
    center.post("N");
    EXPECT_EQ(heard, (std::vector<std::string>{"early", "early", "late"}));
}

TEST_F(NotificationCenterTest, RemovalByTokenAndByName) {
    auto token = center.addObserver(this, "A", [&](const Notification&) { heard.push_back("A"); });
    center.addObserver(this, "B", [&](const Notification&) { heard.push_back("B"); });
    center.addObserver(this, "C", [&](const Notification&) { heard.push_back("C"); });
    // All three registrations share one observer, so the token must take away "A" alone, and the
    // name below "B" alone.
    center.removeObserver(token);
    center.removeObserver(this, "B");
    center.post("A");
    center.post("B");
    center.post("C");
    EXPECT_EQ(heard, (std::vector<std::string>{"C"}));
    EXPECT_EQ(center.observerCount("C"), 1u);
}

} // namespace

TEST_F(NotificationCenterTest, AnEmptyNameHearsEveryNameFromItsSender) {
    int sender = 0, stranger = 0;
    // The lambda records the name carried by the post, not the one registered; the third post is
    // dropped for its sender.
    center.addObserver(
        this, "", [&](const Notification& n) { heard.push_back(n.name); }, &sender);
    center.post("https://host/lite/a.ouid", &sender);
    center.post("other", &sender);
    center.post("from someone else", &stranger);
    EXPECT_EQ(heard, (std::vector<std::string>{"https://host/lite/a.ouid", "other"}));
}
