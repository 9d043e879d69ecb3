#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The system log: one line per message on stderr, with the time and the program's name
/// ("tottermere", the game's, unless a program of its own, such as a tool, names itself).
/// Safe from any thread. While a `Log::Capture` is alive, lines go to it instead of stderr,
/// so tests can read what was logged.
class Log {
public:
    /// The name every line carries from now on, for a program other than the game.
    static void setProgramName(std::string_view name);
    static void write(std::string_view line);
    static void format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    /// Writes the line only the first time `key` is seen in this process; returns whether
    /// it wrote. For misses that would otherwise repeat every frame (a missing image).
    static bool once(std::string_view key, std::string_view line);
    /// Forgets the keys of `once`, so a fresh test sees the first miss again.
    static void resetOnce();

    /// Collects every line logged while it lives; captures nest, the newest one collects.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        std::vector<std::string> lines() const;
        /// Number of lines that contain `text`.
        std::size_t count(std::string_view text) const;
        bool contains(std::string_view text) const { return count(text) > 0; }
        void clear();
        /// Passes the lines collected from the `from`th on (those `which` takes, or all) to
        /// where they would have gone without this capture (the capture before it, or
        /// stderr), for the few lines of a quiet stretch that are meant to be heard. Answers
        /// how many lines were collected by then: where the next call goes on.
        std::size_t passOn(std::size_t from,
                           const std::function<bool(std::string_view)>& which = {}) const;

    private:
        friend class Log;
        Capture* previous = nullptr;
        std::vector<std::string> captured;
    };
};

} // namespace platform
