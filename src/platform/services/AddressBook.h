#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

/// The device's address book. This desktop has none: the book reports itself unavailable
/// and lists nobody, so whoever reads contacts gets empty lists (never an error).
class AddressBook {
public:
    /// One person as the book lists them; labelled values are (label, value) pairs.
    struct Person {
        int recordId = -1;
        std::optional<std::string> firstName;
        std::optional<std::string> lastName;
        std::vector<std::pair<std::string, std::string>> emails;
        std::vector<std::pair<std::string, std::string>> phones;
    };

    static bool isAvailable() { return false; }
    /// Everybody in the book, in the book's order; empty here.
    static std::vector<Person> people() { return {}; }
};

} // namespace platform
