/*
 * Every line ends up either in the newest living capture or on stderr, and write makes that
 * choice. The captures form a linked list, newest first, through their previous pointers. One
 * mutex guards the list, the collected lines, the program name and the keys of once. It is not
 * recursive, so code holding it must not call back into the log.
 */
#include "platform/foundation/Log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

namespace platform {

namespace {
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
Log::Capture*& currentCapture() {
    static Log::Capture* capture = nullptr;
    return capture;
}
std::string& programName() {
    static std::string name = "tottermere";
    return name;
}
std::set<std::string, std::less<>>& onceKeys() {
    static std::set<std::string, std::less<>> keys;
    return keys;
}

void printToStderr(std::string_view line) {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    // The line is a view that need not end in a null byte, so its length is passed along with it.
    std::fprintf(stderr, "%s.%03d %s: %.*s\n", stamp, static_cast<int>(millis),
                 programName().c_str(), static_cast<int>(line.size()), line.data());
}
} // namespace

void Log::setProgramName(std::string_view name) {
    std::lock_guard lock(logMutex());
    programName() = name;
}

void Log::write(std::string_view line) {
    std::lock_guard lock(logMutex());
    if (Capture* capture = currentCapture())
        capture->captured.emplace_back(line);
    else
        printToStderr(line);
}

void Log::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Measuring the text uses up an argument list, so the first pass works on a copy and args
    // stays fresh for the second.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string line(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // The extra byte is for the terminating null, which lands on the string's own terminator.
    if (length > 0)
        std::vsnprintf(line.data(), line.size() + 1, fmt, args);
    va_end(args);
    write(line);
}

bool Log::once(std::string_view key, std::string_view line) {
    {
        // The lock ends with this block because write takes the same mutex. The key is recorded
        // before the line is written, so of two threads bringing the same key only one writes.
        std::lock_guard lock(logMutex());
        if (!onceKeys().emplace(key).second)
            return false;
    }
    write(line);
    return true;
}

void Log::resetOnce() {
    std::lock_guard lock(logMutex());
    onceKeys().clear();
}

Log::Capture::Capture() {
    std::lock_guard lock(logMutex());
    previous = currentCapture();
    currentCapture() = this;
}

Log::Capture::~Capture() {
    std::lock_guard lock(logMutex());
    // Captures are scoped, so the newest is the one being destroyed; unlink it either way.
    Capture** link = &currentCapture();
    // The walk moves along the pointers themselves, so the same assignment unlinks the head or a
    // middle entry: with C over B over A, destroying B makes C's previous A.
    while (*link && *link != this)
        link = &(*link)->previous;
    if (*link)
        *link = previous;
}

std::vector<std::string> Log::Capture::lines() const {
    std::lock_guard lock(logMutex());
    return captured;
}

std::size_t Log::Capture::count(std::string_view text) const {
    std::lock_guard lock(logMutex());
    std::size_t n = 0;
    for (const auto& line : captured)
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

void Log::Capture::clear() {
    std::lock_guard lock(logMutex());
    captured.clear();
}

std::size_t Log::Capture::passOn(std::size_t from,
                                 const std::function<bool(std::string_view)>& which) const {
    // The lock is held while the filter runs, so the filter must not log or query a capture.
    std::lock_guard lock(logMutex());
    for (std::size_t i = from; i < captured.size(); ++i) {
        if (which && !which(captured[i]))
            continue;
        // The line is stored directly, since write would hand it back to the newest capture.
        if (previous)
            previous->captured.push_back(captured[i]);
        else
            printToStderr(captured[i]);
    }
    // This is a position in the current list, so after clear the next call has to start from 0
    // again or it skips new lines.
    return captured.size();
}

} // namespace platform
