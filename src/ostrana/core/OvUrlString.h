#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

/// URL strings with query parameters, for the pull tab, the embedded view and the offers.
class OvUrlString {
public:
    /// The base with its existing query items, then "key=value" for every string key with a
    /// string value of `params` (other entries are left out), in the dictionary's order.
    /// Characters that may not stand in a URL are percent-encoded in the base and its
    /// items (a "%" that already begins an escape is kept); a parameter's key and value are
    /// percent-encoded whole (all but letters, digits and "-._~"), so what they hold cannot
    /// change the URL's structure. None when the base holds more than one "?".
    static std::optional<std::string> urlStringUsingBaseUrl(std::string_view base,
                                                            const platform::Value& params);
    /// `domain` and `path` joined with nothing between them, then as above.
    static std::optional<std::string> urlStringUsingDomain(std::string_view domain,
                                                           std::string_view path,
                                                           const platform::Value& params);
    /// Percent-encodes the characters that may never stand in a URL (spaces, controls,
    /// quotes, angle brackets, and bytes beyond ASCII).
    static std::string escapeForUrl(std::string_view text);
};
