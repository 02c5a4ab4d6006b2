#pragma once
#include <chrono>
#include <optional>
#include <string>

namespace servertest {

// A plain TCP connection to a loopback port, for requests written byte for
// byte as the client writes them. Every step has a time limit.
class RawConnection {
public:
    explicit RawConnection(int port);
    // To `address` (IPv4 or IPv6), from the local address `source` when one
    // is given (any 127.x.y.z works on loopback: a second client address).
    RawConnection(const std::string& address, int port, const std::string& source = {});
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const std::string& bytes);
    void close();
    // Reads one whole HTTP answer (headers and the body its Content-Length
    // announces), or what arrived before the peer closed or the limit ran out.
    std::string readAnswer(std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
    // What one receive of at most 4095 bytes returns once anything has
    // arrived, as the product's own client reads an answer.
    std::string receiveOnce(std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
    // Whether the peer has closed: waits for the end of the stream, dropping
    // what comes before it.
    bool closedByPeer(std::chrono::milliseconds limit);

private:
    int fd_ = -1;
    std::string pending_;
};

// The status code of an HTTP answer, 0 when there is none.
int statusOf(const std::string& answer);
// The body after the empty line.
std::string bodyOf(const std::string& answer);
// The text between the first "[" and the next "]", as the client reads it.
std::optional<std::string> bracketed(const std::string& answer);

// One GET on a fresh connection: the whole answer.
std::string get(int port, const std::string& target, const std::string& extraHeaders = {});

// A loopback TCP port the kernel picked as free, released again for another
// process (nginx, a PostgreSQL socket name) to take.
int freeLoopbackPort();

} // namespace servertest
