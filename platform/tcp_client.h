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

using Deadline = std::chrono::steady_clock::time_point;

// Every network wait has an end: a peer that accepts and never answers, or a
// resolver that never returns, must not freeze the caller.
struct TcpLimits {
    std::chrono::milliseconds resolve{3000};
    std::chrono::milliseconds connect{3000};
};

// The time one request and its whole answer may take, from the start of the
// send to the last byte that is read. One limit for the answer, not one per
// receive: a peer that trickles a byte now and then would otherwise hold the
// caller for as long as it liked.
inline constexpr std::chrono::milliseconds defaultAnswerLimit{3000};

// What a receive returns when it brings no bytes.
inline constexpr long receivePeerClosed = 0;
inline constexpr long receiveTimedOut = -1; // nothing arrived before the deadline
inline constexpr long receiveBroken = -2;   // reset by the peer, or another error

// One open TCP connection; closed when the object goes.
class TcpConnection {
public:
    virtual ~TcpConnection() = default;
    // Sends every byte; false when the connection failed or `deadline` came
    // first.
    virtual bool send(const char* data, size_t size, Deadline deadline) = 0;
    // One receive of at most `capacity` bytes, waiting until `deadline` at
    // most (not at all when it has passed): the byte count, or one of the
    // values above.
    virtual long receive(char* buffer, size_t capacity, Deadline deadline) = 0;
};

class TcpClient {
public:
    virtual ~TcpClient() = default;
    // An IPv4 stream connection to the first address `host` resolves to. None
    // when a step fails or runs out of time; `failure` then names the step.
    virtual std::unique_ptr<TcpConnection> connect(const std::string& host, uint16_t port, TcpFailure& failure) = 0;
};

// How the reading of an answer ended.
enum class AnswerEnd {
    Complete,   // the caller's test accepted what had arrived
    Full,       // the caller's capacity was reached
    PeerClosed, // the peer closed the connection
    Broken,     // the connection was reset or failed
    TimedOut,   // the deadline came first
    NotSent,    // the request itself could not be sent
};

struct Answer {
    std::string text;
    AnswerEnd end = AnswerEnd::NotSent;
};

// True when the peer let the connection go before a single byte of the
// answer: the request most likely went into a connection the peer had just
// closed as idle, and says nothing about the peer answering a new one.
bool closedBeforeAnswering(const Answer& answer);

using AnswerTest = std::function<bool(std::string_view received)>;

// One answer that may arrive in several pieces: many servers write the
// headers and the body separately, so one receive can hold only the headers.
// Receives until `complete` accepts the text so far, the peer closes,
// `capacity` bytes are in, a receive fails, or `deadline` comes.
Answer receiveAnswer(TcpConnection& connection, size_t capacity, const AnswerTest& complete, Deadline deadline);

// Sends `request` and reads its answer as receiveAnswer does, the send and
// the answer together within `limit` of the start.
Answer exchange(TcpConnection& connection, std::string_view request, size_t capacity, const AnswerTest& complete,
                std::chrono::milliseconds limit);

// Reads and drops, without waiting, whatever has arrived unasked (the tail
// of an earlier answer that was read only up to what mattered). False when
// the peer has closed or reset the connection meanwhile.
bool discardPending(TcpConnection& connection);

// Looks a host name up: its IPv4 address in network byte order, or none. It
// may block for as long as it likes; the client stops waiting at its limit.
using HostResolver = std::function<std::optional<uint32_t>(const std::string& host)>;

// The system's resolver (getaddrinfo, IPv4, first address).
std::optional<uint32_t> resolveWithGetaddrinfo(const std::string& host);

// Resolution and connect, each within its limit; sends and receives within
// the deadlines their callers give. The resolver is getaddrinfo unless one is
// given.
std::unique_ptr<TcpClient> createPosixTcpClient(TcpLimits limits = {}, HostResolver resolver = {});

// The instance the program uses.
TcpClient& systemTcpClient();

} // namespace platform
