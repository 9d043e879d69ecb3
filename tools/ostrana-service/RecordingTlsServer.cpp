/*
 * Serves one TLS connection per call: process_and_close_socket does the handshake, wraps the
 * socket in a TeeStream and lets httplib read the request and write the response through it. The
 * stream copies the request's head into a Connection as the bytes pass, and cuts the response by
 * the limits set there. A thread-local pointer to that Connection lets the two static methods,
 * called from a handler on the same thread, reach the request being served.
 */
#include "RecordingTlsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A request's head ends at its first empty line; anything longer than this is not one.
constexpr std::size_t kMaxHead = 64 * 1024;
constexpr int kIoTimeoutMs = 5000;

struct Connection {
    std::string head;
    bool headDone = false;
    bool dropBeforeResponse = false;
    // Negative means no limit. 0 is a real limit: the head goes out and none of the body.
    long dropAfterBodyBytes = -1;
    // What has been written of the response: its head, then counted body bytes.
    std::string writtenHead;
    bool writtenHeadDone = false;
    long bodyWritten = 0;
    bool dropped = false;
};

thread_local Connection* current = nullptr;

// False when nothing happens within the timeout or poll fails. A hang-up or socket error also
// counts as ready, so the read or write that follows is what reports it. A signal starts the full
// wait again.
bool waitFor(int fd, short events) {
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, kIoTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Leaves ip and port untouched when the socket gives no address, for example after the peer has
// gone.
void address(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length)
                      : ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    if (result != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (storage.ss_family == AF_INET6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        port = ntohs(in6->sin6_port);
    }
    ip = text;
}

class TeeStream : public httplib::Stream {
public:
    TeeStream(SSL* ssl, int fd, Connection& connection)
        : ssl(ssl), fd(fd), connection(connection) {}

    // OpenSSL may already hold decrypted bytes from an earlier record. Polling the socket alone
    // would miss them and time out with data at hand, so SSL_pending is asked first.
    bool is_readable() const override { return SSL_pending(ssl) > 0 || waitFor(fd, POLLIN); }
    bool is_writable() const override { return waitFor(fd, POLLOUT); }

    ssize_t read(char* buffer, size_t size) override {
        if (!is_readable())
            return -1;
        int n = SSL_read(ssl, buffer, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
        if (n <= 0)
            return -1;
        if (!connection.headDone && connection.head.size() < kMaxHead) {
            connection.head.append(buffer, static_cast<size_t>(n));
            auto end = connection.head.find("\r\n\r\n");
            // One read may bring the end of the head and the start of the body together. Keeping
            // end + 2 bytes retains the line break of the last header line and drops the empty
            // line and any body bytes after it.
            if (end != std::string::npos) {
                connection.head.resize(end + 2);
                connection.headDone = true;
            }
        }
        return n;
    }

    ssize_t write(const char* data, size_t size) override {
        if (connection.dropped || connection.dropBeforeResponse) {
            connection.dropped = true;
            return -1;
        }
        size_t allowed = size;
        // Splits the response into head and body, which may share a write. With a limit of 10, a
        // first write of 200 bytes whose head takes 120 has 80 body bytes, so 130 are allowed and
        // bodyWritten becomes 10. Body bytes are counted as they go over the wire, so chunk
        // framing counts too.
        if (connection.dropAfterBodyBytes >= 0) {
            if (!connection.writtenHeadDone) {
                std::size_t before = connection.writtenHead.size();
                connection.writtenHead.append(data, size);
                auto end = connection.writtenHead.find("\r\n\r\n");
                if (end != std::string::npos) {
                    connection.writtenHeadDone = true;
                    // The empty line may straddle two writes, so the search covers all head bytes
                    // so far and before is subtracted: with 118 bytes written earlier and end at
                    // 116, only 2 bytes of this write belong to the head.
                    std::size_t headPart = end + 4 - before;
                    std::size_t bodyPart = size - headPart;
                    allowed = headPart +
                              std::min<std::size_t>(bodyPart, static_cast<std::size_t>(
                                                                  connection.dropAfterBodyBytes));
                    connection.bodyWritten = static_cast<long>(allowed - headPart);
                }
            } else {
                long left = connection.dropAfterBodyBytes - connection.bodyWritten;
                allowed =
                    static_cast<size_t>(std::max(0L, std::min(left, static_cast<long>(size))));
                connection.bodyWritten += static_cast<long>(allowed);
            }
        }
        if (allowed > 0 && !writeAll(data, allowed))
            return -1;
        // Only a write that exceeds the limit marks the connection as dropped; a body that just
        // fits ends normally. After a cut, each later write fails at the top of this method.
        if (allowed < size) {
            connection.dropped = true;
            return allowed > 0 ? static_cast<ssize_t>(allowed) : -1;
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address(fd, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address(fd, false, ip, port);
    }
    socket_t socket() const override { return fd; }

private:
    bool writeAll(const char* data, size_t size) {
        size_t done = 0;
        while (done < size) {
            if (!is_writable())
                return false;
            int n = SSL_write(ssl, data + done,
                              static_cast<int>(std::min<size_t>(size - done, INT32_MAX)));
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    SSL* ssl;
    int fd;
    Connection& connection;
};

} // namespace

std::string RecordingTlsServer::currentRawHead() {
    return current ? current->head : std::string();
}

// Must be called before the response's head is written, because the head is tracked only once a
// limit is set. Outside a request it does nothing.
void RecordingTlsServer::dropCurrentConnection(long bodyBytes) {
    if (!current)
        return;
    if (bodyBytes < 0)
        current->dropBeforeResponse = true;
    else
        current->dropAfterBodyBytes = bodyBytes;
}

bool RecordingTlsServer::process_and_close_socket(socket_t sock) {
    SSL* ssl = SSL_new(ssl_context());
    bool handled = false;
    if (ssl && SSL_set_fd(ssl, sock) == 1 && SSL_accept(ssl) == 1) {
        Connection connection;
        current = &connection;
        TeeStream stream(ssl, sock, connection);
        bool closed = false;
        handled = process_request(stream, true, closed, nullptr);
        // The pointer is cleared before connection goes out of scope; otherwise the next use of
        // this thread could follow it into a dead stack frame.
        current = nullptr;
        // A dropped connection ends without TLS's closing message, as a broken one would.
        if (!connection.dropped)
            SSL_shutdown(ssl);
    }
    // A failed handshake arrives here too. SSL_set_fd does not give the socket to OpenSSL, so it
    // has to be closed here after SSL_free.
    if (ssl)
        SSL_free(ssl);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return handled;
}
