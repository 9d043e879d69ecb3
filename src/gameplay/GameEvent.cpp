/*
 * Reads a game event's named text values and writes the event as one log line, while the builder
 * turns numbers into the text that the readers parse back. Values keep the order they were added
 * in.
 */
#include "gameplay/GameEvent.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

std::string GameEvent::value(std::string_view key) const {
    // The first match wins when a key was added twice; an absent key reads the same as an empty
    // value.
    for (const auto& [name, text] : values)
        if (name == key)
            return text;
    return {};
}

double GameEvent::number(std::string_view key) const {
    std::string text = value(key);
    if (text.empty())
        return std::numeric_limits<double>::quiet_NaN();
    char* end = nullptr;
    double parsed = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "7.5" passes, "7.5x" gives NaN.
    return end && *end == '\0' ? parsed : std::numeric_limits<double>::quiet_NaN();
}

std::string GameEvent::line() const {
    std::string out = "tick " + std::to_string(tick) + " " + name;
    if (element > 0)
        out += " element " + std::to_string(element);
    for (const auto& [key, text] : values)
        out += " " + key + "=" + text;
    return out;
}

GameEventValues& GameEventValues::add(std::string key, std::string value) {
    entries.emplace_back(std::move(key), std::move(value));
    return *this;
}

GameEventValues& GameEventValues::add(std::string key, const char* value) {
    return add(std::move(key), std::string(value ? value : ""));
}

GameEventValues& GameEventValues::add(std::string key, int value) {
    return add(std::move(key), std::to_string(value));
}

GameEventValues& GameEventValues::add(std::string key, double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string out = text;
    // 2.500 becomes "2.5" and 3.000 becomes "3"; text without a point, such as "inf", is left
    // alone.
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0')
            out.pop_back();
        if (out.back() == '.')
            out.pop_back();
    }
    // -0.0004 prints as "-0.000" and trims to "-0".
    if (out == "-0")
        out = "0";
    return add(std::move(key), out);
}
