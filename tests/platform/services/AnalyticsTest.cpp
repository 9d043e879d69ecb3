#include "platform/services/Analytics.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <sys/stat.h>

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

// Something else in the file's place, planted or left by accident: the lines never go
// through a link to another file (any file the player may write, the system's password
// file for root), nor wait on a FIFO. It is set aside, and the lines go to a file of its own.
TEST(Analytics, SetsAsideWhatStandsInItsFilesPlaceAndNeverWritesThroughALink) {
    struct Case {
        const char* name;
        void (*plant)(const std::filesystem::path& file, const std::filesystem::path& victim);
        std::filesystem::file_type kept;
    };
    namespace fs = std::filesystem;
    const Case cases[] = {
        {"a link to another file",
         [](const fs::path& file, const fs::path& victim) { fs::create_symlink(victim, file); },
         fs::file_type::symlink},
        {"a link in a loop",
         [](const fs::path& file, const fs::path&) { fs::create_symlink(file, file); },
         fs::file_type::symlink},
        {"a FIFO", [](const fs::path& file, const fs::path&) { ::mkfifo(file.c_str(), 0600); },
         fs::file_type::fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestHost host;
        auto& analytics = Analytics::shared();
        fs::path file = analytics.path();
        fs::create_directories(file.parent_path());
        fs::path victim = host.home() / "passwd";
        std::ofstream(victim) << "root:x:0:0:root:/root:/bin/sh\n";
        c.plant(file, victim);
        analytics.startSession(std::string("key"));
        analytics.logEvent("Levels Replay", {{"Pack ID - Level ID", "1 - 2"}});

        std::ifstream in(victim);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "root:x:0:0:root:/root:/bin/sh\n");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        auto lines = host.analyticsLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1]["name"], "Levels Replay");
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().rfind("Analytics.jsonl.unreadable-", 0) == 0)
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::symlink_status(aside[0]).type(), c.kept);
    }
}

// The log is bounded: a line that would take it past the cap first moves it to the one older
// log (byte for byte, replacing the older one there) and begins a new log with that line. A
// log found far past the cap (100 MB, sparse here) is moved at the first line.
TEST(Analytics, AFullLogBecomesTheOneOlderLogAndANewOneBegins) {
    namespace fs = std::filesystem;
    testsupport::TestHost host;
    auto& analytics = Analytics::shared();
    fs::path file = analytics.path();
    fs::path older = analytics.olderPath();
    EXPECT_EQ(older.filename(), "Analytics.jsonl.1");
    fs::create_directories(file.parent_path());
    std::ofstream(file).close();
    fs::resize_file(file, 100ull << 20);

    platform::Log::Capture log;
    analytics.startSession(std::string("key"));
    EXPECT_EQ(fs::file_size(older), 100ull << 20);
    ASSERT_EQ(host.analyticsLines().size(), 1u);
    EXPECT_EQ(host.analyticsLines()[0]["type"], "session");
    EXPECT_TRUE(log.contains("Analytics log " + file.string() +
                             " reached 104857600 bytes; moved to " + older.string()));

    // A log just short of the cap: a line that still fits is appended ...
    std::string full = "{\"type\":\"event\",\"padding\":\"" +
                       std::string(Analytics::kMaxFileBytes - 1000, 'x') + "\"}\n";
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << full; }
    analytics.logEvent("Short");
    EXPECT_EQ(host.analyticsLines().back()["name"], "Short");
    EXPECT_LE(fs::file_size(file), Analytics::kMaxFileBytes);
    // ... and one that does not moves it aside first, over the older log.
    analytics.logEvent("Long", {{"text", std::string(2000, 'y')}});
    auto lines = host.analyticsLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["name"], "Long");
    std::ifstream in(older, std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(kept.size(), full.size());
    EXPECT_EQ(kept.compare(0, full.size(), full), 0) << "the full log, byte for byte";
    EXPECT_NE(kept.find("\"Short\"", full.size()), std::string::npos);
    int logs = 0;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind("Analytics.jsonl", 0) == 0)
            ++logs;
    EXPECT_EQ(logs, 2) << "the log and one older log";
}

// Something other than a log of its own at the older log's name is never replaced: it is set
// aside, as it stands, with a line saying what it was, and the full log takes the name.
TEST(Analytics, AFolderOrFifoAtTheOlderLogsNameIsSetAsideWithALine) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        void (*plant)(const fs::path& older);
        fs::file_type kept;
        const char* what;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& older) { fs::create_directory(older); },
         fs::file_type::directory, "a folder, not a regular file"},
        {"a FIFO", [](const fs::path& older) { ::mkfifo(older.c_str(), 0600); },
         fs::file_type::fifo, "a FIFO, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestHost host;
        auto& analytics = Analytics::shared();
        fs::path file = analytics.path();
        fs::path older = analytics.olderPath();
        fs::create_directories(file.parent_path());
        std::ofstream(file).close();
        fs::resize_file(file, Analytics::kMaxFileBytes);
        c.plant(older);

        platform::Log::Capture log;
        analytics.startSession(std::string("key"));
        EXPECT_EQ(fs::file_size(older), Analytics::kMaxFileBytes) << "the full log moved there";
        ASSERT_EQ(host.analyticsLines().size(), 1u);
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().rfind("Analytics.jsonl.1.unreadable-", 0) == 0)
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::symlink_status(aside[0]).type(), c.kept);
        EXPECT_EQ(
            log.count(older.string() + " is " + c.what + "; moved aside to " + aside[0].string()),
            1u);
        EXPECT_EQ(log.count("moved to " + older.string()), 1u);
    }
}
