/*
 * Keeps header fields in one flat vector and finds them by scanning from the front. Lookup,
 * replacement and removal all match through sameName, while add compares nothing, so a name can
 * repeat only through add.
 */
#include "platform/net/HttpHeaders.h"

#include <algorithm>
#include <cctype>

namespace platform {

bool HttpHeaders::sameName(std::string_view a, std::string_view b) {
    // The size check must come first, since std::equal reads as many characters from b as a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // A negative char is out of range for tolower, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void HttpHeaders::set(std::string_view name, std::string_view value) {
    auto first = std::find_if(_fields.begin(), _fields.end(),
                              [&](const Field& field) { return sameName(field.first, name); });
    if (first == _fields.end()) {
        _fields.emplace_back(name, value);
        return;
    }
    first->second = value;
    // Drops later duplicates but keeps the updated field: with A=1, B=2, a=3, setting A to 9
    // leaves A=9, B=2.
    _fields.erase(std::remove_if(first + 1, _fields.end(),
                                 [&](const Field& field) { return sameName(field.first, name); }),
                  _fields.end());
}

void HttpHeaders::add(std::string_view name, std::string_view value) {
    _fields.emplace_back(name, value);
}

void HttpHeaders::remove(std::string_view name) {
    _fields.erase(std::remove_if(_fields.begin(), _fields.end(),
                                 [&](const Field& field) { return sameName(field.first, name); }),
                  _fields.end());
}

std::optional<std::string> HttpHeaders::get(std::string_view name) const {
    for (const auto& field : _fields)
        if (sameName(field.first, name))
            return field.second;
    // Tells an absent name from a field whose value is empty.
    return std::nullopt;
}

std::vector<std::string> HttpHeaders::all(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& field : _fields)
        if (sameName(field.first, name))
            values.push_back(field.second);
    return values;
}

} // namespace platform
