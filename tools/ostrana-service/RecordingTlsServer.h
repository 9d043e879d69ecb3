#pragma once

#include <httplib.h>

#include <string>

/// An HTTPS server of cpp-httplib that also keeps what the library does not: the request's
/// head exactly as it arrived (so the service can record the header fields in their order),
/// and a way to break the connection on purpose, before the response or part way through
/// its body. Each connection carries one request and is then closed.
class RecordingTlsServer : public httplib::SSLServer {
public:
    RecordingTlsServer(const char* certificate, const char* privateKey)
        : httplib::SSLServer(certificate, privateKey) {}

    /// The request line and header lines of the request being handled on this thread, as
    /// received; empty outside a handler.
    static std::string currentRawHead();
    /// Called from a handler: the connection closes without a response (`bodyBytes` < 0),
    /// or after the response's head and that many bytes of its body.
    static void dropCurrentConnection(long bodyBytes = -1);

private:
    bool process_and_close_socket(socket_t sock) override;
};
