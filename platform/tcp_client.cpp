/*
 * Implements the TCP client on POSIX sockets, with every wait bounded. The host lookup runs on a
 * detached thread that the caller waits for until the resolve limit. The connect is non-blocking
 * and polled until the connect limit. Each send and receive polls until a deadline the caller
 * gives. receiveAnswer and exchange build on TcpConnection::receive to gather a whole answer under
 * one deadline, and discardPending drains leftovers between requests. systemTcpClient holds one
 * client with the default limits.
 */
#include "platform/tcp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline already past gives 0, which makes poll return at once; a negative timeout would
    // make poll wait forever.
    return left > 0 ? int(left) : 0;
}

// Waits for `events` on `fd` until the deadline; true when they came.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd poller{fd, events, 0};
        // The timeout is worked out again on each pass, so a poll interrupted by a signal resumes
        // with only the time that is left.
        int ready = poll(&poller, 1, remainingMs(deadline));
        if (ready > 0)
            return (poller.revents & (events | POLLERR | POLLHUP)) != 0;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

// A resolver has no time limit of its own, so it runs on a helper thread that
// the caller stops waiting for when the limit runs out. The state is shared:
// whichever side finishes last frees it.
std::optional<uint32_t> resolveWithin(const HostResolver& resolver, const std::string& host,
                                      std::chrono::milliseconds limit)
{
    struct Resolution {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::optional<uint32_t> address;
    };
    auto state = std::make_shared<Resolution>();
    try {
        // The thread holds its own copies of the resolver and the host and a share of the state,
        // so it can outlive this call and the client.
        std::thread([state, resolver, host] {
            std::optional<uint32_t> address = resolver(host);
            std::lock_guard lock(state->mutex);
            state->address = address;
            state->finished = true;
            state->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt; // no thread to resolve on: as good as no resolver
    }
    std::unique_lock lock(state->mutex);
    // On timeout the thread keeps running and later writes into the state, which its own
    // shared_ptr keeps alive.
    if (!state->done.wait_for(lock, limit, [&] { return state->finished; }))
        return std::nullopt;
    return state->address;
}

class PosixTcpConnection final : public TcpConnection {
public:
    explicit PosixTcpConnection(int fd) : fd_(fd) {}
    // The connection owns the socket it is given, and the destructor is the only place where it is
    // closed.
    ~PosixTcpConnection() override { close(fd_); }
    PosixTcpConnection(const PosixTcpConnection&) = delete;
    PosixTcpConnection& operator=(const PosixTcpConnection&) = delete;

    bool send(const char* data, size_t size, Deadline deadline) override
    {
        size_t sent = 0;
        while (sent < size) {
            if (!waitFor(fd_, POLLOUT, deadline))
                return false;
            // No SIGPIPE: a peer that has gone is a failed send, not the end
            // of the program.
            ssize_t n = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            // A partial send only moves `sent` on. EAGAIN, EWOULDBLOCK and EINTR go back to the
            // poll, which ends the loop once the deadline comes.
            if (n > 0)
                sent += size_t(n);
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
        }
        return true;
    }

    long receive(char* buffer, size_t capacity, Deadline deadline) override
    {
        for (;;) {
            if (!waitFor(fd_, POLLIN, deadline))
                return receiveTimedOut;
            ssize_t n = ::recv(fd_, buffer, capacity, MSG_DONTWAIT);
            // A result of 0 means the peer closed, and it is passed through unchanged as
            // receivePeerClosed.
            if (n >= 0)
                return long(n);
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return receiveBroken;
        }
    }

private:
    int fd_;
};

class PosixTcpClient final : public TcpClient {
public:
    // An empty resolver is replaced by getaddrinfo, so resolver_ can always be called.
    PosixTcpClient(TcpLimits limits, HostResolver resolver)
        : limits_(limits), resolver_(resolver ? std::move(resolver) : HostResolver(resolveWithGetaddrinfo))
    {
    }

    std::unique_ptr<TcpConnection> connect(const std::string& host, uint16_t port, TcpFailure& failure) override
    {
        failure = TcpFailure::None;
        // An empty host is never handed to the resolver and fails as Resolve.
        std::optional<uint32_t> address = host.empty() ? std::nullopt : resolveWithin(resolver_, host, limits_.resolve);
        if (!address) {
            failure = TcpFailure::Resolve;
            return nullptr;
        }
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            failure = TcpFailure::Socket;
            return nullptr;
        }
        // Wrapping the socket at once closes it on every failure return below.
        auto connection = std::make_unique<PosixTcpConnection>(fd);

        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port);
        peer.sin_addr.s_addr = *address;
        // The deadline is taken before connect, so the time the call itself takes counts against
        // the limit.
        const auto deadline = Clock::now() + limits_.connect;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
            // A non-blocking connect normally reports EINPROGRESS, and EINTR also leaves the
            // attempt running; any other error fails at once.
            if (errno != EINPROGRESS && errno != EINTR) {
                failure = TcpFailure::Connect;
                return nullptr;
            }
            int error = 0;
            socklen_t length = sizeof error;
            // Being writable only says that the attempt ended. SO_ERROR tells whether it worked: a
            // refused connection, for example, leaves the error nonzero.
            if (!waitFor(fd, POLLOUT, deadline) || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
                error != 0) {
                failure = TcpFailure::Connect;
                return nullptr;
            }
        }
        return connection;
    }

private:
    TcpLimits limits_;
    HostResolver resolver_;
};

} // namespace

bool closedBeforeAnswering(const Answer& answer)
{
    // NotSent is the default end, so the empty Answer that exchange returns after a failed send
    // also counts here.
    return answer.text.empty() &&
           (answer.end == AnswerEnd::PeerClosed || answer.end == AnswerEnd::Broken || answer.end == AnswerEnd::NotSent);
}

Answer receiveAnswer(TcpConnection& connection, size_t capacity, const AnswerTest& complete, Deadline deadline)
{
    Answer answer;
    char buffer[4096];
    for (;;) {
        // The test is tried before the first receive too, so a test that accepts empty text gives
        // Complete without reading.
        if (complete && complete(answer.text)) {
            answer.end = AnswerEnd::Complete;
            return answer;
        }
        if (answer.text.size() >= capacity) {
            answer.end = AnswerEnd::Full;
            return answer;
        }
        // Each receive is capped at the room that is left, so the text never grows past capacity.
        // With capacity 5000 and 4096 bytes already in, at most 904 are read.
        const size_t room = std::min(sizeof buffer, capacity - answer.text.size());
        const long n = connection.receive(buffer, room, deadline);
        if (n > 0) {
            answer.text.append(buffer, size_t(n));
            continue;
        }
        answer.end = n == receivePeerClosed ? AnswerEnd::PeerClosed
                     : n == receiveTimedOut ? AnswerEnd::TimedOut
                                            : AnswerEnd::Broken;
        return answer;
    }
}

Answer exchange(TcpConnection& connection, std::string_view request, size_t capacity, const AnswerTest& complete,
                std::chrono::milliseconds limit)
{
    const Deadline deadline = Clock::now() + limit;
    if (!connection.send(request.data(), request.size(), deadline))
        return Answer{};
    return receiveAnswer(connection, capacity, complete, deadline);
}

bool discardPending(TcpConnection& connection)
{
    // A bounded number of reads: a peer that sends without end must not
    // hold the caller here either.
    constexpr int mostReads = 64;
    char buffer[4096];
    for (int read = 0; read < mostReads; ++read) {
        // A deadline of now makes each receive poll without waiting, so "timed out" means nothing
        // more is pending, which is success.
        const long n = connection.receive(buffer, sizeof buffer, Clock::now());
        if (n == receiveTimedOut)
            return true;
        // Either 0 (the peer closed) or receiveBroken.
        if (n <= 0)
            return false;
    }
    // After 64 full reads, that is up to 256 KiB, the drain stops and reports the connection as
    // still open.
    return true;
}

std::optional<uint32_t> resolveWithGetaddrinfo(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    std::optional<uint32_t> address;
    // Stops at the first IPv4 entry that has an address. s_addr is already in network byte order,
    // as HostResolver requires.
    for (addrinfo* entry = found; entry && !address; entry = entry->ai_next)
        if (entry->ai_family == AF_INET && entry->ai_addr)
            address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
    // Runs once the address has been copied out of the list.
    freeaddrinfo(found);
    return address;
}

std::unique_ptr<TcpClient> createPosixTcpClient(TcpLimits limits, HostResolver resolver)
{
    return std::make_unique<PosixTcpClient>(limits, std::move(resolver));
}

TcpClient& systemTcpClient()
{
    // A function-local static, built on first use with the default limits and the getaddrinfo
    // resolver, and shared by every caller.
    static PosixTcpClient client{TcpLimits{}, HostResolver{}};
    return client;
}

} // namespace platform
