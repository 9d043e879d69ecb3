#pragma once

#include "platform/foundation/ManualClock.h"

#include <filesystem>
#include <memory>
#include <string>

namespace testsupport {

/// The test host: one per test. It installs a manual clock (starting on a fixed Monday
/// morning, UTC), a fresh temporary home for every file the game writes, fresh process-wide
/// records, and seeded random sources; the destructor puts everything back and deletes
/// the home.
class TestHost {
public:
    /// 2026-03-02 09:00:00 UTC, as seconds since 2001.
    static constexpr double kStartAbsoluteTime = 794134800.0;
    static constexpr double kStartMediaTime = 100.0;

    TestHost();
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    platform::ManualClock& clock() { return *manualClock; }
    const std::filesystem::path& home() const { return homeFolder; }
    double now() const { return manualClock->mediaTime(); }

    /// Runs the main run loop for `seconds` of clock time; every timer fires at its time.
    void advance(double seconds);
    /// Moves the clock without running the loop, then runs one turn, as when the program
    /// was held up: each late repeating timer fires once.
    void jump(double seconds);

    /// Path of a file under tests/fixtures.
    static std::filesystem::path fixture(const std::string& name);

private:
    std::shared_ptr<platform::ManualClock> manualClock;
    std::filesystem::path homeFolder;
};

} // namespace testsupport
