/*
 * Builds the URL strings that pages are asked for with. The base is cut at its "?", its path and
 * query items are escaped one by one, and the parameters are added after them. The base's own text
 * may already hold escapes and keeps them, while parameters are raw values and go through
 * `OvRequestIdentity::percentEncode` instead.
 */
#include "ostrana/core/OvUrlString.h"

#include "ostrana/core/OvRequestIdentity.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Neighbouring separators give empty pieces and an empty text gives one, so the result never is
// empty: "a&&b" becomes "a", "", "b". The pieces point into `text`, whose characters must outlive
// them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

} // namespace

std::string OvUrlString::escapeForUrl(std::string_view text) {
    std::string escaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that a byte such as 0xC3 prints as "%C3"; as a negative number it would
        // print a row of F digits.
        unsigned char c = static_cast<unsigned char>(text[i]);
        // "a%20b" stays as it is, while "5%" and "%zz" get their "%" turned into "%25".
        bool keptEscape =
            c == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]);
        bool forbidden = c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr ||
                         (c == '%' && !keptEscape);
        if (forbidden) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            escaped += code;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

std::optional<std::string> OvUrlString::urlStringUsingBaseUrl(std::string_view base,
                                                              const platform::Value& params) {
    auto pieces = split(base, '?');
    if (pieces.size() > 2)
        return std::nullopt;
    std::string url = escapeForUrl(pieces[0]);
    // Shared by both loops: the "?" comes from whichever of them adds the first item.
    bool first = true;
    if (pieces.size() == 2) {
        for (auto item : split(pieces[1], '&')) {
            url += first ? '?' : '&';
            url += escapeForUrl(item);
            first = false;
        }
    }
    if (const auto* entries = params.dictionaryValue()) {
        for (const auto& [key, value] : *entries) {
            if (!value.isString())
                continue;
            url += first ? '?' : '&';
            url += OvRequestIdentity::percentEncode(key) + "=" +
                   OvRequestIdentity::percentEncode(value.stringValue());
            first = false;
        }
    }
    return url;
}

std::optional<std::string> OvUrlString::urlStringUsingDomain(std::string_view domain,
                                                             std::string_view path,
                                                             const platform::Value& params) {
    std::string joined(domain);
    joined += path;
    return urlStringUsingBaseUrl(joined, params);
}
