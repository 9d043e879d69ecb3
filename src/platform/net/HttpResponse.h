#pragma once

#include "platform/net/HttpHeaders.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// How a transfer of `HttpClient` ended. A transfer that completed (whatever its HTTP
/// status) has no error; `status` is then the final response's status and `body` its whole,
/// decoded body. A failed transfer keeps the status of a response that had arrived before
/// the failure (0 when none had) and no body.
struct HttpResponse {
    enum class Error {
        None,
        /// The URL or a redirect's Location is not an http or https URL.
        BadUrl,
        /// No connection could be made (refused, unresolvable, unreachable).
        CannotConnect,
        /// The server's certificate chain or name did not verify, or TLS failed.
        TlsFailure,
        /// No byte moved for the client's time-out, the whole transfer took longer than its
        /// deadline, or the answer came slower than the minimum rate (`errorText` says which).
        TimedOut,
        /// The connection broke after it was made (closed early, reset, cut short).
        ConnectionLost,
        /// A redirect from https to plain http, which is never followed.
        InsecureRedirect,
        TooManyRedirects,
        /// The decoded body passed the request's cap; the transfer was stopped there.
        TooLarge,
        Other,
    };

    Error error = Error::None;
    /// For logs: says what failed, never what was sent (no header values, no body).
    std::string errorText;
    int status = 0;
    /// The URL of the last hop: the request's URL unless redirects were followed.
    std::string url;
    /// Header fields of the last response, in the order received.
    HttpHeaders headers;
    std::vector<std::uint8_t> body;
    /// How many redirects were followed.
    int redirects = 0;

    bool failed() const { return error != Error::None; }
    std::string bodyText() const { return std::string(body.begin(), body.end()); }
    static const char* describe(Error error);
};

} // namespace platform
