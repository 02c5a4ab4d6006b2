/*
 * Socket helpers for the server tests. RawConnection opens a blocking TCP socket with a 10 s send
 * timeout, and each of its read methods waits with poll under a limit the caller gives. readAnswer
 * keeps the bytes received past one answer in pending_ for its next call, so several answers on
 * one connection come back one at a time. The free functions split an answer's text (status, body,
 * bracketed part), make a one-shot GET on a fresh connection, and ask the kernel for a free port.
 */
#include "tests/server/raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace servertest {

RawConnection::RawConnection(int port)
{
    // A failure leaves fd_ at -1. connected() then reports false, and every other method treats
    // the connection as closed.
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0)
        return;
    // SO_SNDTIMEO bounds each blocking send at 10 s. Receives are bounded by poll instead.
    timeval limit{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection closes the socket and leaves fd_ at -1 rather than a dangling
    // descriptor.
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawConnection::RawConnection(const std::string& address, int port, const std::string& source)
{
    sockaddr_storage to{};
    socklen_t toSize = 0;
    // Tries the text as IPv4 first, then as IPv6. It writes the family and the port in network
    // order, and sets `size` to the matching struct length. Anything else, such as a host name,
    // returns false, and the constructor leaves fd_ at -1.
    auto fill = [&](const std::string& text, int portNumber, sockaddr_storage& out, socklen_t& size) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
        if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
            v4->sin_family = AF_INET;
            v4->sin_port = htons(uint16_t(portNumber));
            size = sizeof *v4;
            return true;
        }
        if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(uint16_t(portNumber));
            size = sizeof *v6;
            return true;
        }
        return false;
    };
    if (!fill(address, port, to, toSize))
        return;
    // The socket's family comes from the destination, so a source of the other family makes bind
    // fail and the connection ends closed.
    fd_ = socket(to.ss_family, SOCK_STREAM, 0);
    if (fd_ < 0)
        return;
    timeval limit{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_storage from{};
    socklen_t fromSize = 0;
    // Port 0 for the source lets the kernel pick an ephemeral port. An empty source skips bind
    // entirely.
    bool ok = source.empty() || (fill(source, 0, from, fromSize) &&
                                 bind(fd_, reinterpret_cast<sockaddr*>(&from), fromSize) == 0);
    if (!ok || connect(fd_, reinterpret_cast<sockaddr*>(&to), toSize) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::string RawConnection::receiveOnce(std::chrono::milliseconds limit)
{
    if (fd_ < 0)
        return {};
    pollfd p{fd_, POLLIN, 0};
    // A timeout (poll returns 0) or a poll error yields an empty string.
    if (poll(&p, 1, int(limit.count())) <= 0)
        return {};
    char buffer[4096];
    // One recv of at most 4095 bytes, like the client's. Anything longer stays in the socket. This
    // method does not use pending_, so bytes that readAnswer has buffered are not returned here.
    ssize_t n = recv(fd_, buffer, 4095, 0);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

bool RawConnection::closedByPeer(std::chrono::milliseconds limit)
{
    // A single deadline shared by all the waits.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Returns false on timeout or on a closed fd_. Data that keeps arriving until the deadline
        // therefore also gives false.
        if (fd_ < 0 || left.count() <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0)
            return false;
        char buffer[16384];
        // Received data is thrown away and the loop waits again; only a zero-length or failed recv
        // counts as the peer closing.
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0)
            return true; // the end, or a reset after the peer closed
    }
}

RawConnection::~RawConnection()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Idempotent: after close() fd_ is -1, so neither a second close() nor the destructor closes the
// descriptor again.
void RawConnection::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool RawConnection::send(const std::string& bytes)
{
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a peer-closed socket return an error rather than raise
        // SIGPIPE, which would end the test process. The loop resends the rest after a partial
        // write.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    // An empty string sends nothing and just reports whether the connection is open.
    return fd_ >= 0;
}

std::string RawConnection::readAnswer(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // `text` aliases pending_, so bytes past one answer survive for the next call.
    std::string& text = pending_;
    for (;;) {
        // Header names are matched on a lower-cased copy, so any capitalisation of Content-Length
        // counts; without that header the body length is 0. Example: an empty line at offset 100
        // and a length of 12 give a 116-byte answer, and any bytes after that stay buffered.
        size_t headerEnd = text.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
            size_t length = 0;
            std::string headers = text.substr(0, headerEnd);
            for (auto& c : headers)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (size_t at = headers.find("content-length:"); at != std::string::npos)
                length = std::stoul(headers.substr(at + 15));
            if (text.size() >= headerEnd + 4 + length) {
                std::string answer = text.substr(0, headerEnd + 4 + length);
                text.erase(0, answer.size());
                return answer;
            }
        }
        // The limit covers the whole call, not each recv.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (fd_ < 0 || left.count() <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0)
            break;
        char buffer[4096];
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    // On timeout, peer close or error, it returns everything buffered so far (possibly a partial
    // answer or nothing) and empties the buffer.
    std::string answer = text;
    text.clear();
    return answer;
}

int statusOf(const std::string& answer)
{
    // Only an "HTTP/1.1 " prefix is recognised. At least 12 characters leaves room for a
    // three-digit code, and atoi on "200 OK…" reads 200.
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12)
        return 0;
    return std::atoi(answer.c_str() + 9);
}

std::string bodyOf(const std::string& answer)
{
    size_t end = answer.find("\r\n\r\n");
    // Everything after the first empty line, whatever Content-Length said.
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::optional<std::string> bracketed(const std::string& answer)
{
    // Searches the whole answer, headers included. "[abc]" gives "abc", and "[]" gives an empty
    // but present value.
    size_t open = answer.find('[');
    if (open == std::string::npos)
        return std::nullopt;
    size_t close = answer.find(']', open);
    if (close == std::string::npos)
        return std::nullopt;
    return answer.substr(open + 1, close - open - 1);
}

std::string get(int port, const std::string& target, const std::string& extraHeaders)
{
    // Connection: close has the server close the connection after the answer. readAnswer still
    // returns as soon as Content-Length bytes have arrived.
    RawConnection connection(port);
    if (!connection.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
                         "Connection: close\r\n\r\n"))
        return {};
    return connection.readAnswer();
}

int freeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 lets the kernel choose the port, and getsockname reads back which one it
    // chose. The socket is closed before returning, so another process can bind the port.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace servertest
