/*
 * Drives the request to rate the application through its conditions and its three answers. Uses
 * are counted by appLaunched and appEnteredForeground, time passes by host.jump, and alert() tells
 * whether the question is showing. It appears on a call whose flag allows it, once there are at
 * least six uses and a full day has passed since the first. A store address must be set
 * beforehand, which useStore does; without one the prompt stays off.
 */
#include "platform/services/RatePrompt.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Browser.h"
#include "platform/ui/AlertView.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using platform::RatePrompt;

namespace {

constexpr const char* kStore = "https://store.example.com/app/tottermere";

void useStore() {
    platform::Settings::overrideForTesting(platform::Settings::kStoreAddress, std::string(kStore));
}

// Five uses on the first day, then a day later: the sixth use prompts.
void reachThePrompt(testsupport::TestHost& host) {
    auto& prompt = RatePrompt::shared();
    prompt.appLaunched(true);
    // appLaunched counts as a use as well, so 1 + 4 makes five.
    for (int i = 0; i < 4; ++i)
        prompt.appEnteredForeground(true);
    ASSERT_EQ(prompt.alert(), nullptr) << "five uses on day one";
    host.jump(86400);
    prompt.appEnteredForeground(true);
}

} // namespace

TEST(RatePrompt, AsksAfterOneDayAndSixUses) {
    struct Case {
        int uses;
        double days;
        bool asks;
    };
    const Case cases[] = {
        {6, 1.0, true}, {5, 1.0, false}, {6, 0.99, false}, {12, 0.5, false}, {7, 3.0, true}};
    for (const auto& c : cases) {
        // A new host for each case, so the uses and dates of the case before do not carry over.
        testsupport::TestHost host;
        host.window();
        useStore();
        auto& prompt = RatePrompt::shared();
        prompt.appLaunched(true);
        // The launch is one use and the call after the jump another, so the loop adds uses - 2:
        // for 6 that is 1 + 4 + 1.
        for (int i = 1; i < c.uses - 1; ++i)
            prompt.appEnteredForeground(true);
        host.jump(c.days * 86400);
        prompt.appEnteredForeground(true);
        EXPECT_EQ(prompt.alert() != nullptr, c.asks) << c.uses << " uses, " << c.days << " days";
    }
}

TEST(RatePrompt, NeverAsksWhenPromptingIsNotAllowedAtThatMoment) {
    testsupport::TestHost host;
    host.window();
    useStore();
    auto& prompt = RatePrompt::shared();
    for (int i = 0; i < 5; ++i)
        prompt.appEnteredForeground(true);
    host.jump(2 * 86400);
    prompt.appEnteredForeground(false);
    EXPECT_EQ(prompt.alert(), nullptr);
    // The call with false still counts as the sixth use; the flag only holds back the alert.
    EXPECT_TRUE(prompt.ratingConditionsHaveBeenMet());
}

TEST(RatePrompt, RateOpensTheStoreAddressAndNeverAsksAgain) {
    testsupport::TestHost host;
    host.window();
    useStore();
    reachThePrompt(host);
    auto* alert = RatePrompt::shared().alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Rate Tottermere");
    EXPECT_EQ(alert->buttonTitles(),
              (std::vector<std::string>{"No, Thanks", "Rate Tottermere", "Remind me later"}));
    host.tap(testsupport::TestHost::centerInWindow(*alert->buttons()[RatePrompt::kRate]));
    EXPECT_EQ(platform::Browser::opened(), (std::vector<std::string>{kStore}));
    // A new instance must find the answer in what was stored, not in memory.
    RatePrompt::resetShared();
    host.jump(30 * 86400);
    RatePrompt::shared().appEnteredForeground(true);
    EXPECT_EQ(RatePrompt::shared().alert(), nullptr);
}

TEST(RatePrompt, NoThanksNeverAsksAgainAndRemindLaterAsksADayLater) {
    testsupport::TestHost host;
    host.window();
    useStore();
    reachThePrompt(host);
    RatePrompt::shared().alert()->pressButton(RatePrompt::kRemindLater);
    host.jump(86400 - 60);
    RatePrompt::shared().appEnteredForeground(true);
    EXPECT_EQ(RatePrompt::shared().alert(), nullptr) << "not yet a day";
    // 86400 - 60 plus these 60 seconds makes exactly one day since the reminder was chosen.
    host.jump(60);
    RatePrompt::shared().appEnteredForeground(true);
    ASSERT_NE(RatePrompt::shared().alert(), nullptr);
    RatePrompt::shared().alert()->pressButton(RatePrompt::kNoThanks);
    host.jump(30 * 86400);
    RatePrompt::shared().appLaunched(true);
    EXPECT_EQ(RatePrompt::shared().alert(), nullptr);
    EXPECT_TRUE(platform::Browser::opened().empty());
}

TEST(RatePrompt, IsOffWithoutAStoreAddress) {
    testsupport::TestHost host;
    host.window();
    platform::Log::Capture log;
    for (int i = 0; i < 10; ++i) {
        RatePrompt::shared().appEnteredForeground(true);
        host.jump(86400);
    }
    // By the sixth use five days have passed, so both conditions would hold; yet not even the use
    // count is stored, and ten calls log the notice once.
    EXPECT_EQ(RatePrompt::shared().alert(), nullptr);
    EXPECT_EQ(platform::UserDefaults::standard().object("RatePromptUseCount").isNone(), true);
    EXPECT_EQ(log.count("the rate prompt is off"), 1u);
}
