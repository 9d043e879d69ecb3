#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

/// A scripted answer of the local service: which requests it answers and how. The newest
/// behaviour that matches a request answers it; a request that none matches is served from
/// the fixtures folder.
struct ServiceBehaviour {
    /// "GET", "POST", …; empty for every method.
    std::string method{};
    /// The request's path (without query), exactly, or a beginning when it ends in "*".
    std::string path{};
    int status = 200;
    std::string body{};
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers{};
    /// Sent as Location (give a 3xx status with it).
    std::string redirectTo{};
    /// Seconds to wait before answering (cut short when the service stops).
    double delaySeconds = 0;
    /// Close the connection without any response.
    bool dropBeforeResponse = false;
    /// Close the connection after the response's head and this many bytes of its body.
    long dropAfterBodyBytes = -1;
    /// Answer with a body compressed by gzip ("Content-Encoding: gzip") that unpacks to this
    /// many zero bytes, compressed while it is sent: a small answer that unpacks without
    /// end. `body` is not used.
    long long gzipOfZeros = -1;
    /// Send the body a byte at a time, this many seconds apart: an answer that is never
    /// silent for long and never ends. Up to `dripBytes` bytes, `body` repeated, as
    /// "application/octet-stream" (a type the server's own compression, which would hold
    /// the bytes back, leaves alone).
    double dripIntervalSeconds = 0;
    long dripBytes = 0;
    /// Answer even when the request's signature does not check out.
    bool open = false;
    /// How many requests it answers before it is used up; -1 for every one.
    int times = -1;

    bool matches(const std::string& requestMethod, const std::string& requestPath) const;

    /// From a JSON object with the same names ("method", "path", "status", "body",
    /// "contentType", "headers" as an object, "redirectTo", "delaySeconds",
    /// "dropBeforeResponse", "dropAfterBodyBytes", "gzipOfZeros", "dripIntervalSeconds",
    /// "dripBytes", "open", "times"); nothing without "path".
    static std::optional<ServiceBehaviour> fromValue(const platform::Value& value);
};
