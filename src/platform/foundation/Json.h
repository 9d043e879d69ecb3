#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// JSON text to and from `Value`, through nlohmann-json.
///
/// Parsing accepts one complete JSON value of any kind (an object, an array, a string, …)
/// and gives nothing for anything else: empty text, a syntax error, invalid UTF-8, trailing
/// bytes, or nesting deeper than `kMaxDepth` (so that hostile input cannot exhaust the
/// stack of whoever walks the result). JSON null becomes a none value; integers become
/// integers, and an integer beyond the signed 64-bit range becomes a real.
///
/// Writing is total: none is null, a date is its seconds since 1970 (a number), data is
/// its base64 text, a real that is not finite is null, and an invalid UTF-8 sequence in a
/// string is replaced by U+FFFD. Object keys come out sorted.
class Json {
public:
    static constexpr int kMaxDepth = 256;

    static std::optional<Value> parse(std::string_view text);
    static std::string serialize(const Value& value);
};

} // namespace platform
