#pragma once

// Shared by the fuzz harnesses: a check that ends the run with a message (a finding for the
// fuzzer, a failure for the replay), and a fresh temporary home for harnesses whose reader
// touches files.

#include "app/AppDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/SharedRecords.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fuzzsupport {

/// Ends the process when `condition` does not hold: a property of the reader was broken.
inline void require(bool condition, const std::string& what) {
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

inline std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

/// A fresh home (under $TMPDIR) with a fixed clock and fresh process-wide records for one
/// input; everything is put back and the home deleted when it goes, so no input sees
/// another's files or state. Log lines are captured, not printed.
class TemporaryHome {
public:
    TemporaryHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tottermere-fuzz-XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr, "cannot make a temporary home");
        folder = pattern;
        platform::Clock::setCurrent(std::make_shared<platform::ManualClock>(794134800.0, 100.0));
        platform::Paths::setHome(folder);
        reset();
    }
    ~TemporaryHome() {
        reset();
        platform::Paths::setHome(std::nullopt);
        platform::Clock::setCurrent(nullptr);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& path() const { return folder; }

    /// What a new process would start with: only the files stay.
    static void reset() {
        AppDelegate::resetShared();
        platform::UserDefaults::resetStandard();
        resetSharedRecords();
        platform::Log::resetOnce();
    }

private:
    std::filesystem::path folder;
    platform::Log::Capture log;
};

} // namespace fuzzsupport
