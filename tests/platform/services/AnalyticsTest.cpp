#include "platform/services/Analytics.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using platform::Analytics;

TEST(Analytics, AppendsTheSessionEventsAndErrorsAsJsonLines) {
    testsupport::TestHost host;
    auto& analytics = Analytics::shared();
    analytics.startSession(std::string("k3y-do-not-write"));
    analytics.logEvent("Levels Replay", {{"Pack ID - Level ID", "2 - 7"}});
    analytics.logError("Uncaught", "Crash!", "vector::at");
    auto lines = host.analyticsLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["type"], "session");
    EXPECT_EQ(lines[1]["type"], "event");
    EXPECT_EQ(lines[1]["name"], "Levels Replay");
    EXPECT_EQ(lines[1]["parameters"]["Pack ID - Level ID"], "2 - 7");
    EXPECT_EQ(lines[2]["identifier"], "Uncaught");
    EXPECT_EQ(lines[2]["message"], "Crash!");
    EXPECT_EQ(lines[2]["exception"], "vector::at");
    for (const auto& line : lines) {
        EXPECT_EQ(line["session"], 1);
        EXPECT_DOUBLE_EQ(line["time"].get<double>(),
                         platform::Clock::unixFromAbsolute(host.clock().absoluteTime()));
    }
    std::ifstream in(analytics.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("k3y-do-not-write"), std::string::npos) << "the key is never written";
}

TEST(Analytics, StaysOffWithoutAKeyAndSaysSoOnce) {
    for (std::optional<std::string> key :
         {std::optional<std::string>{}, std::optional{std::string()}}) {
        testsupport::TestHost host;
        platform::Log::Capture log;
        auto& analytics = Analytics::shared();
        analytics.logEvent("before any session");
        analytics.startSession(key);
        analytics.startSession(key);
        analytics.logEvent("Levels Replay");
        analytics.logError("Uncaught", "Crash!", "boom");
        EXPECT_FALSE(analytics.isOn());
        EXPECT_TRUE(host.analyticsLines().empty());
        EXPECT_EQ(log.count("analytics is off"), 1u);
    }
}

TEST(Analytics, LinesFromSeveralThreadsLandWhole) {
    testsupport::TestHost host;
    auto& analytics = Analytics::shared();
    analytics.startSession(std::string("key"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&analytics, t] {
            for (int i = 0; i < 50; ++i)
                analytics.logEvent("tick", {{"thread", std::to_string(t)}});
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(host.analyticsLines().size(), 201u) << "every line parses";
}
