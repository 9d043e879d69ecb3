#pragma once

#include "platform/net/HttpHeaders.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// One request for `HttpClient`: a method, an absolute http or https URL, header fields in
/// the order they go out, and a body (sent only with a method that carries one).
struct HttpRequest {
    /// Headers that belong to one service only: fields whose names begin with `namePrefix`
    /// (compared without regard to case) go only to the service's origin, https URLs whose
    /// host is `host` and whose port (explicit, else 443) is `port`. The client checks this
    /// before the first request and again at every redirect hop, so such fields never reach
    /// another host, another port of the same host, nor travel in the clear. An empty host
    /// lets them go nowhere.
    struct HeaderScope {
        std::string namePrefix;
        std::string host;
        int port = 443;
    };

    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::vector<std::uint8_t> body;
    std::vector<HeaderScope> scopes;
    /// Seconds the whole transfer, every hop, may take; 0: the client's
    /// (`HttpClient::Options::deadline`). One longer than the client's is lowered to it.
    double deadline = 0;
    /// Seconds after which a transfer still running is reported slow, once, to the handler
    /// given to `HttpClient::start` (it goes on running); 0: never.
    double slowAfter = 0;
    /// False: a redirect is not followed but completes the transfer as it stands, its
    /// Location among the response's headers (for callers that walk the hops themselves).
    bool followRedirects = true;
    /// The most bytes of decoded body the caller takes; a longer answer fails the transfer
    /// (`HttpResponse::Error::TooLarge`) as soon as it passes the cap. 0: the client's own
    /// cap (`HttpClient::Options::maxBodyBytes`). A cap above the client's is lowered to it.
    std::size_t maxBodyBytes = 0;
};

} // namespace platform
