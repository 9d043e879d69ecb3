#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The analytics client, kept locally: each session start, named event and logged error is
/// appended as one JSON object on a line of "Analytics.jsonl" in the Preferences folder of
/// the home, where a sender could pick the lines up. A line holds "type" ("session",
/// "event" or "error"), "time" (seconds since 1970), "session" (the number of the session
/// in this process) and, by type, "name" with "parameters", or "identifier", "message" and
/// "exception".
///
/// Nothing is written before `startSession` with an API key, and the client stays off for
/// the process when the key is absent or empty (said once in the log). The key itself is
/// never written or logged.
///
/// Safe from any thread: each line is appended whole with one write, so the report of an
/// uncaught exception on a worker thread lands intact.
class Analytics {
public:
    using Parameters = std::map<std::string, std::string, std::less<>>;

    /// The client of the current home; made on first use.
    static Analytics& shared();
    /// Forgets the shared client (test host).
    static void resetShared();

    explicit Analytics(std::filesystem::path file);

    void startSession(const std::optional<std::string>& apiKey);
    bool isOn() const;
    void logEvent(std::string_view name, const Parameters& parameters = {});
    /// An error with its identifier ("Uncaught"), a message ("Crash!") and what the
    /// exception said.
    void logError(std::string_view identifier, std::string_view message,
                  std::string_view exception);

    const std::filesystem::path& path() const { return file; }

private:
    void append(std::string line);

    std::filesystem::path file;
    mutable std::mutex mutex;
    int session = 0;
    bool on = false;
    bool failureLogged = false;
};

} // namespace platform
