#pragma once

#include <cstdint>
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
///
/// The log is bounded: a line that would take it past `kMaxFileBytes` first moves it to
/// "Analytics.jsonl.1" (replacing the older one there, logged) and begins a new one, so the
/// two together never hold much more than twice the cap.
class Analytics {
public:
    using Parameters = std::map<std::string, std::string, std::less<>>;

    /// The most a log grows to before it is moved aside as the one older log.
    static constexpr std::uintmax_t kMaxFileBytes = 4 * 1024 * 1024;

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
    /// Where the full log goes: "Analytics.jsonl.1".
    std::filesystem::path olderPath() const;

private:
    void append(std::string line);
    /// Moves the full log to `olderPath()`; false (logged) when it cannot.
    bool rotate(std::uintmax_t size);

    std::filesystem::path file;
    mutable std::mutex mutex;
    int session = 0;
    bool on = false;
    bool failureLogged = false;
};

} // namespace platform
