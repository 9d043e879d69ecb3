/*
 * Appends analytics records as lines of JSON to a local log and moves the log aside when it is
 * full. The session, event and error calls each build an object and pass its text to `append`,
 * which drops it while analytics is off, adds the session number, and opens, writes and closes the
 * file for that one line. One mutex guards the on flag and the session number and is held through
 * the whole append, rotation included, so lines from different threads do not mix.
 */
#include "platform/services/Analytics.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileAside.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RegularFile.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace platform {

namespace {

std::unique_ptr<Analytics>& sharedClient() {
    static std::unique_ptr<Analytics> client;
    return client;
}

double unixNow() {
    return Clock::unixFromAbsolute(Clock::current().absoluteTime());
}

} // namespace

Analytics& Analytics::shared() {
    auto& client = sharedClient();
    if (!client)
        client = std::make_unique<Analytics>(Paths::preferences() / "Analytics.jsonl");
    return *client;
}

void Analytics::resetShared() {
    sharedClient().reset();
}

Analytics::Analytics(std::filesystem::path path) : file(std::move(path)) {
}

void Analytics::startSession(const std::optional<std::string>& apiKey) {
    {
        std::lock_guard lock(mutex);
        if (!apiKey || apiKey->empty()) {
            on = false;
            Log::once("analytics-off", "Analytics API key is not set: analytics is off");
            return;
        }
        on = true;
        // Sessions count from 1, and each further start with a key raises the number.
        ++session;
    }
    // The lock is released by now because `append` takes the same mutex, which is not recursive.
    nlohmann::json line = {{"type", "session"}, {"time", unixNow()}};
    append(line.dump());
}

bool Analytics::isOn() const {
    std::lock_guard lock(mutex);
    return on;
}

void Analytics::logEvent(std::string_view name, const Parameters& parameters) {
    // Starting from an object makes an event without parameters write {} instead of null.
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : parameters)
        values[key] = value;
    nlohmann::json line = {{"type", "event"},
                           {"time", unixNow()},
                           {"name", std::string(name)},
                           {"parameters", values}};
    append(line.dump());
}

void Analytics::logError(std::string_view identifier, std::string_view message,
                         std::string_view exception) {
    nlohmann::json line = {{"type", "error"},
                           {"time", unixNow()},
                           {"identifier", std::string(identifier)},
                           {"message", std::string(message)},
                           {"exception", std::string(exception)}};
    append(line.dump());
}

std::filesystem::path Analytics::olderPath() const {
    std::filesystem::path older = file;
    // Appending to the path keeps the whole file name, so "Analytics.jsonl" becomes
    // "Analytics.jsonl.1".
    older += ".1";
    return older;
}

// Runs with the mutex held by `append`, which has already closed its descriptor to the full log.
bool Analytics::rotate(std::uintmax_t size) {
    std::filesystem::path older = olderPath();
    std::error_code error;
    // Only a file of our own, or a link, is replaced there: anything else is set aside.
    std::string refusal =
        RegularFile::entryExists(older) ? RegularFile::refusalToWriteInPlace(older) : "";
    // A link needs no moving aside, since the rename below replaces the link itself and not the
    // file it points to.
    if (!refusal.empty() && !std::filesystem::is_symlink(older, error)) {
        std::filesystem::path aside = FileAside::move(older, "unreadable", error);
        if (error) {
            Log::write("Analytics log " + older.string() + " cannot be moved aside to " +
                       aside.string() + ": " + error.message());
            return false;
        }
        Log::write(older.string() + " is " + refusal + "; moved aside to " + aside.string());
    }
    // On POSIX the rename replaces an older log in one step, so only one older log is kept.
    std::filesystem::rename(file, older, error);
    if (error) {
        Log::write("Analytics log " + file.string() + " cannot be moved to " + older.string() +
                   ": " + error.message());
        return false;
    }
    Log::write("Analytics log " + file.string() + " reached " + std::to_string(size) +
               " bytes; moved to " + older.string() + " and a new log begun");
    return true;
}

void Analytics::append(std::string line) {
    std::lock_guard lock(mutex);
    if (!on)
        return;
    // The session number goes in last, under the lock that orders the lines.
    line.pop_back();
    // The closing brace has just been removed, so the number goes in as a last member:
    // {"type":"session"} becomes {"type":"session","session":1}. The leading comma relies on the
    // object having at least one member, which each caller provides.
    line += ",\"session\":" + std::to_string(session) + "}\n";
    std::error_code error;
    // A failure here is not checked, because the opening that follows reports its own reason.
    std::filesystem::create_directories(file.parent_path(), error);
    // Appended only to a regular file of its own: a link in its place (to any file the
    // player may write) or a FIFO (which would hold the game) is moved aside first.
    auto opened = RegularFile::openOwnToWrite(file, RegularFile::WriteMode::Append, 0600);
    // A full log goes aside as the older one before the line starts a new log.
    struct stat status {};
    // The cap is 4194304 bytes: with 4194200 in the log, a line of 104 still fits exactly and one
    // of 105 rotates it. An empty log is not rotated, so a line longer than the cap is still
    // written. If the size cannot be read, the line is simply appended.
    if (opened && ::fstat(opened.fd, &status) == 0 && status.st_size > 0 &&
        static_cast<std::uintmax_t>(status.st_size) + line.size() > kMaxFileBytes) {
        ::close(opened.fd);
        // A failed rotation is turned into a failed opening with its own reason, so the line is
        // dropped and the full log does not grow.
        opened = rotate(static_cast<std::uintmax_t>(status.st_size))
                     ? RegularFile::openOwnToWrite(file, RegularFile::WriteMode::Append, 0600)
                     : RegularFile::Opening{-1, false, "the full log cannot be moved aside"};
    }
    bool written = false;
    std::string why = opened.why;
    if (opened) {
        // The reason is taken from errno before the close, which could overwrite it.
        written = RegularFile::writeAll(opened.fd, line);
        if (!written)
            why = std::strerror(errno);
        // The close comes first in the test so that it runs even after a failed write. Its own
        // error counts only if the write had succeeded, which keeps the earlier reason.
        if (::close(opened.fd) != 0 && written) {
            written = false;
            why = std::strerror(errno);
        }
    }
    // Only the first failure in the client's life is logged, so a full disk does not add a log
    // line for every event.
    if (!written && !failureLogged) {
        failureLogged = true;
        Log::write("Analytics line not written to " + file.string() + ": " + why);
    }
}

} // namespace platform
