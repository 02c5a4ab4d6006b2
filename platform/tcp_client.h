#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The step a connection attempt failed at.
enum class TcpFailure { None, Resolve, Socket, Connect };

// Every network wait has an end: a peer that accepts and never answers, or a
// resolver that never returns, must not freeze the caller.
struct TcpLimits {
    std::chrono::milliseconds resolve{3000};
    std::chrono::milliseconds connect{3000};
    std::chrono::milliseconds send{3000};
    std::chrono::milliseconds receive{3000};
};

// One open TCP connection; closed when the object goes.
class TcpConnection {
public:
    virtual ~TcpConnection() = default;
    // Sends every byte; false when the connection failed or the send limit
    // ran out first.
    virtual bool send(const char* data, size_t size) = 0;
    // One receive of at most `capacity` bytes: the byte count, 0 when the peer
    // has closed, -1 on an error or when nothing arrived within the limit.
    virtual long receive(char* buffer, size_t capacity) = 0;
};

class TcpClient {
public:
    virtual ~TcpClient() = default;
    // An IPv4 stream connection to the first address `host` resolves to. None
    // when a step fails or runs out of time; `failure` then names the step.
    virtual std::unique_ptr<TcpConnection> connect(const std::string& host, uint16_t port, TcpFailure& failure) = 0;
};

// One answer that may arrive in several pieces: many servers write the
// headers and the body separately, so one receive can hold only the headers.
// Receives, each within the connection's receive limit, until `complete`
// accepts the text so far, the peer closes, `capacity` bytes are in, or a
// receive fails or finds nothing in time. Returns what arrived, maybe nothing.
std::string receiveAnswer(TcpConnection& connection, size_t capacity,
                          const std::function<bool(std::string_view received)>& complete);

// Looks a host name up: its IPv4 address in network byte order, or none. It
// may block for as long as it likes; the client stops waiting at its limit.
using HostResolver = std::function<std::optional<uint32_t>(const std::string& host)>;

// The system's resolver (getaddrinfo, IPv4, first address).
std::optional<uint32_t> resolveWithGetaddrinfo(const std::string& host);

// Resolution, socket, connect, send and recv, each within its limit. The
// resolver is getaddrinfo unless one is given.
std::unique_ptr<TcpClient> createPosixTcpClient(TcpLimits limits = {}, HostResolver resolver = {});

// The instance the program uses.
TcpClient& systemTcpClient();

} // namespace platform
