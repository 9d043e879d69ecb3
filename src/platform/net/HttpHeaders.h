#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// Header fields in the order they are set or were received. Names compare without regard
/// to case; `set` replaces a field in its place (or appends it), so the order of first
/// setting is the order on the wire.
class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    void set(std::string_view name, std::string_view value);
    /// Appends even when the name is there (Set-Cookie arrives once per cookie).
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);
    /// The first value of the name.
    std::optional<std::string> get(std::string_view name) const;
    /// Every value of the name, in order.
    std::vector<std::string> all(std::string_view name) const;
    bool contains(std::string_view name) const { return get(name).has_value(); }

    const std::vector<Field>& fields() const { return _fields; }
    std::size_t size() const { return _fields.size(); }
    bool empty() const { return _fields.empty(); }

    static bool sameName(std::string_view a, std::string_view b);

private:
    std::vector<Field> _fields;
};

} // namespace platform
