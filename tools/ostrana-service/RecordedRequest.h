#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// One request as the local service received it.
struct RecordedRequest {
    /// What the service made of the request's signature header.
    enum class Signature { Absent, Valid, Invalid };

    std::string method;
    /// The path as sent (still percent-encoded), and the query after "?" (empty when none).
    std::string path;
    std::string query;
    /// Header fields in the order they arrived.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    /// The query's and a form body's parameters, decoded, as the service reads them.
    std::vector<std::pair<std::string, std::string>> params;
    Signature signature = Signature::Absent;
    /// What the service made of a signed link's "sig" parameter, on the links it knows as
    /// signed (see `OstranaService`); absent on any other, or without "sig".
    Signature linkSignature = Signature::Absent;
    /// How the service failed the request on purpose: "drop", "503", "cut" or "garbage";
    /// empty when it did not.
    std::string injectedFailure;
    /// A post whose "x-ostrana-postid" the service had already taken: answered 200 and not
    /// taken again.
    bool duplicate = false;

    /// The first value of a header field (names compare without regard to case).
    std::optional<std::string> header(std::string_view name) const;
    /// The names of the header fields, in order.
    std::vector<std::string> headerNames() const;
    static const char* describe(Signature signature);
    /// The record as one JSON object, for the service's record file. The values of the
    /// fields that carry a credential (the request signature, cookies, authorization) are
    /// written as `kHidden`: the file outlives the run and anyone may read it.
    platform::Value toValue() const;
    static constexpr const char* kHidden = "(hidden)";
    static bool isCredential(std::string_view field);
};
