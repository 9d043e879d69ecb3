#include "RecordedRequest.h"

#include <algorithm>
#include <cctype>

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [field, value] : headers)
        if (field.size() == name.size() &&
            std::equal(field.begin(), field.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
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

platform::Value RecordedRequest::toValue() const {
    auto pairs = [](const std::vector<std::pair<std::string, std::string>>& entries) {
        platform::Value list = platform::Value::array();
        for (const auto& [name, value] : entries)
            list.append(platform::Value::Array{platform::Value(name), platform::Value(value)});
        return list;
    };
    return platform::Value::dictionary()
        .set("method", method)
        .set("path", path)
        .set("query", query)
        .set("headers", pairs(headers))
        .set("body", body)
        .set("params", pairs(params))
        .set("signature", describe(signature));
}
