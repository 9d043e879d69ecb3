#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// One thing that happened in play, as the gameplay screen tells whoever listens (the level
/// player's `--events`, the tests): the tick of the level (ticks of the screen since the
/// level started; the start itself is tick 0), what happened, the level file's number of the
/// element it happened to (0 for none), and its values by name.
struct GameEvent {
    int tick = 0;
    std::string name;
    int element = 0;
    std::vector<std::pair<std::string, std::string>> values;

    /// The value named `key`; empty when there is none.
    std::string value(std::string_view key) const;
    /// The value named `key` as a number; NaN when there is none or it is not a number.
    double number(std::string_view key) const;

    /// The event as one line: "tick 191 rocket-timer element 9 rocket=0".
    std::string line() const;
};

/// Builds the values of an event: `GameEventValues().add("rocket", 0).add("speed", 0.4)`.
class GameEventValues {
public:
    GameEventValues& add(std::string key, std::string value);
    GameEventValues& add(std::string key, const char* value);
    GameEventValues& add(std::string key, int value);
    /// Written to three decimals at most, without trailing zeros.
    GameEventValues& add(std::string key, double value);
    std::vector<std::pair<std::string, std::string>> take() { return std::move(entries); }

private:
    std::vector<std::pair<std::string, std::string>> entries;
};
