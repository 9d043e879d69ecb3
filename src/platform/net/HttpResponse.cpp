/*
 * Maps each transfer error to a fixed phrase, returned as a string literal that stays valid for
 * the whole run and must not be freed.
 */
#include "platform/net/HttpResponse.h"

namespace platform {

const char* HttpResponse::describe(Error error) {
    switch (error) {
    case Error::None:
        return "no error";
    case Error::BadUrl:
        return "not an http or https URL";
    case Error::CannotConnect:
        return "cannot connect";
    case Error::TlsFailure:
        return "the server's certificate did not verify, or TLS failed";
    case Error::TimedOut:
        return "timed out";
    case Error::ConnectionLost:
        return "the connection was lost";
    case Error::InsecureRedirect:
        return "refused a redirect from https to http";
    case Error::TooManyRedirects:
        return "too many redirects";
    case Error::TooLarge:
        return "the answer is larger than the client takes";
    // Shares the fallback below with values outside the enumeration; having no default label lets
    // compilers warn about an unhandled enumerator.
    case Error::Other:
        break;
    }
    return "the transfer failed";
}

} // namespace platform
