/*
 * Looks up a recorded request's header fields and turns the record into one JSON object. Finding a
 * header and choosing which values to hide share one comparison of names that ignores case, so a
 * field is recognised however the client spelled it.
 */
#include "RecordedRequest.h"

#include <algorithm>
#include <cctype>

namespace {

// The sizes are compared first, so std::equal cannot run past the end of b. The casts matter
// because tolower is undefined for a negative char.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// A field that arrived empty gives an empty string; one that did not arrive gives nullopt.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [field, value] : headers)
        if (sameName(field, name))
            return value;
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::headerNames() const {
    std::vector<std::string> names;
    for (const auto& field : headers)
        names.push_back(field.first);
    return names;
}

const char* RecordedRequest::describe(Signature signature) {
    switch (signature) {
    case Signature::Valid:
        return "valid";
    case Signature::Invalid:
        return "invalid";
    case Signature::Absent:
        break;
    }
    return "absent";
}

// toValue writes the value of a header not listed here as it came, so a new header that carries a
// credential must be added to this list.
bool RecordedRequest::isCredential(std::string_view field) {
    for (std::string_view name : {"x-ostrana-secret", "x-ostrana-gcsecret", "cookie",
                                  "authorization", "proxy-authorization"})
        if (sameName(field, name))
            return true;
    return false;
}

platform::Value RecordedRequest::toValue() const {
    // Writes a list of [name, value] pairs rather than a dictionary, which keeps both the order
    // and any repeated names.
    auto pairs = [](const std::vector<std::pair<std::string, std::string>>& entries,
                    bool hideCredentials) {
        platform::Value list = platform::Value::array();
        for (const auto& [name, value] : entries)
            list.append(platform::Value::Array{
                platform::Value(name),
                platform::Value(hideCredentials && isCredential(name) ? kHidden : value)});
        return list;
    };
    auto value = platform::Value::dictionary();
    if (!injectedFailure.empty())
        value.set("injectedFailure", injectedFailure);
    if (duplicate)
        value.set("duplicate", true);
    return value.set("method", method)
        .set("path", path)
        .set("query", query)
        .set("headers", pairs(headers, true))
        .set("body", body)
        .set("params", pairs(params, false))
        .set("signature", describe(signature))
        .set("linkSignature", describe(linkSignature));
}
