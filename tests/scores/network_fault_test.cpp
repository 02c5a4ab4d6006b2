// The timer check and the validation request against a score server that
// misbehaves: refused, silent, answering one byte at a time, answering
// garbage, resetting the connection half-way through an answer, answering
// only after 10 s, trickling one byte a second. Each ends within its network
// limits with the outcome its callers expect. The 10-second and the trickling
// cases run with the program's own 3 s limits, as the worst cases a user can
// meet; the others with short ones.
#include "scores/timer_sanity_check.h"
#include "scores/validation_request.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/score_test_server.h"
#include "tests/support/tcp_limits.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

enum class Fault { Silent, ByteByByte, Garbage, ResetMidAnswer, AfterTenSeconds };

const char* faultName(Fault fault)
{
    switch (fault) {
    case Fault::Silent: return "silent";
    case Fault::ByteByByte: return "byte by byte";
    case Fault::Garbage: return "garbage";
    case Fault::ResetMidAnswer: return "reset mid-answer";
    case Fault::AfterTenSeconds: return "after 10 s";
    }
    return "?";
}

// A loopback server that answers every request (a header block ending in an
// empty line) in the way of its fault, one connection at a time. Request
// `index` on a connection gets the body `bodies[index]` (the last one for
// later requests). Everything it does waits on the stop flag, so that its
// end never waits for an answer still due.
class FaultyServer {
public:
    FaultyServer(Fault fault, std::vector<std::string> bodies) : fault_(fault), bodies_(std::move(bodies))
    {
        listenFd_ = testsupport::listenOnLoopback(4, port_);
        if (listenFd_ < 0)
            return;
        thread_ = std::thread([this] { serveAll(); });
    }
    ~FaultyServer()
    {
        stopping_.store(true);
        if (thread_.joinable())
            thread_.join();
        if (listenFd_ >= 0)
            ::close(listenFd_);
    }
    FaultyServer(const FaultyServer&) = delete;
    FaultyServer& operator=(const FaultyServer&) = delete;

    ScoreServer address() const { return ScoreServer{"127.0.0.1", port_}; }
    bool running() const { return port_ != 0; }
    int requests() const { return requests_.load(); }

private:
    // Waits up to `limit` for `fd` to be ready for `events`; false once
    // stopping.
    bool waitFor(int fd, short events, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!stopping_.load()) {
            pollfd p{fd, events, 0};
            if (::poll(&p, 1, 20) > 0)
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
        }
        return false;
    }
    bool pause(std::chrono::milliseconds length)
    {
        const auto end = std::chrono::steady_clock::now() + length;
        for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
            if (stopping_.load())
                return false;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, 5ms));
        }
        return true;
    }
    bool sendAll(int fd, const std::string& bytes)
    {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    void serveAll()
    {
        while (!stopping_.load()) {
            if (!waitFor(listenFd_, POLLIN, 1h))
                return;
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            serve(fd);
            ::close(fd);
        }
    }

    void serve(int fd)
    {
        std::string received;
        for (int index = 0;; ++index) {
            while (received.find("\r\n\r\n") == std::string::npos) {
                if (!waitFor(fd, POLLIN, 30s))
                    return;
                char buffer[1024];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return;
                received.append(buffer, size_t(n));
            }
            received.erase(0, received.find("\r\n\r\n") + 4);
            ++requests_;
            const std::string& body = bodies_[std::min(size_t(index), bodies_.size() - 1)];
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                       std::to_string(body.size()) + "\r\n\r\n" + body;
            if (!answerWithFault(fd, answer))
                return;
        }
    }

    // False when the connection is gone.
    bool answerWithFault(int fd, const std::string& answer)
    {
        switch (fault_) {
        case Fault::Silent:
            pause(1h);
            return false;
        case Fault::ByteByByte:
            for (char byte : answer) {
                if (!sendAll(fd, std::string(1, byte)) || !pause(2ms))
                    return false;
            }
            return true;
        case Fault::Garbage: {
            std::string noise;
            uint32_t seed = 7;
            for (int i = 0; i < 3000; ++i) {
                seed = seed * 1664525u + 1013904223u;
                const char byte = char(seed >> 24);
                noise += byte == '[' || byte == ']' ? '.' : byte;
            }
            return sendAll(fd, noise);
        }
        case Fault::ResetMidAnswer: {
            // The answer up to the middle of its bracketed text, then a reset
            // (RST) in place of the rest.
            sendAll(fd, answer.substr(0, answer.rfind(']') - 1));
            pause(50ms);
            linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            return false;
        }
        case Fault::AfterTenSeconds:
            return pause(10s) && sendAll(fd, answer);
        }
        return false;
    }

    Fault fault_;
    std::vector<std::string> bodies_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

using testsupport::quickLimits;
// Room for the byte-by-byte answer, a few milliseconds a byte, within one
// limit for the whole answer.
constexpr std::chrono::milliseconds quickAnswerLimit = 1000ms;

// The check's five-second wait takes exactly five local seconds, at once.
TimerCheckResult checkTimer(const ScoreServer& server, platform::TcpClient& network,
                            std::chrono::milliseconds answerLimit)
{
    uint32_t now = 500'000;
    TimerCheckSetup setup;
    setup.server = server;
    setup.network = &network;
    setup.answerLimit = answerLimit;
    setup.scheduler = &platform::systemScheduler();
    setup.milliseconds = [&] { return now; };
    setup.sleep = [&](uint32_t ms) { now += ms; };
    return runTimerSanityCheck(setup, platform::systemScheduler().processAffinityMask());
}

ValidationOutcome requestId(const ScoreServer& server, platform::TcpClient& network,
                            std::chrono::milliseconds answerLimit)
{
    ValidationData data;
    data.score = 4321;
    data.run_seconds = 60;
    data.width = 1280;
    data.height = 1024;
    return requestValidationId(data, {server, &network, nullptr, answerLimit});
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct FaultCase {
    Fault fault;
    bool realLimits;
    TimerCheckResult timer;
    ValidationResult validation;
    std::string id;
    double limitSeconds; // what each of the two may take at most, with room for a slow machine
};

} // namespace

TEST(NetworkFaults, EachCheckEndsInTimeWithItsOutcome)
{
    // Without a clock in the first answer the check ends there: nothing
    // could be compared with a second one, and a server that does not
    // answer says nothing about the local clock.
    const FaultCase cases[] = {
        // The first answer runs out its limit: no clock, no id.
        {Fault::Silent, false, timerCheckNoConnection, ValidationResult::Sent, "", 3.0},
        // Read until the bracketed number is whole: the clock is read.
        {Fault::ByteByByte, false, timerCheckSane, ValidationResult::Sent, "ID42", 3.0},
        // No clock, no id; the connection itself worked.
        {Fault::Garbage, false, timerCheckNoConnection, ValidationResult::Sent, "", 3.0},
        // The first answer is cut off: no reading. The id's closing bracket
        // never came: no id.
        {Fault::ResetMidAnswer, false, timerCheckNoConnection, ValidationResult::Sent, "", 3.0},
        // The first answer runs out its 3 s: no clock; no id.
        {Fault::AfterTenSeconds, true, timerCheckNoConnection, ValidationResult::Sent, "", 4.5},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(faultName(c.fault));
        auto network = c.realLimits ? platform::createPosixTcpClient() : platform::createPosixTcpClient(quickLimits());
        const auto answerLimit = c.realLimits ? platform::defaultAnswerLimit : quickAnswerLimit;
        {
            FaultyServer server(c.fault, {"<html>[1000]</html>", "<html>[1005]</html>"});
            ASSERT_TRUE(server.running());
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(checkTimer(server.address(), *network, answerLimit), c.timer);
            const double took = secondsSince(start);
            EXPECT_LT(took, c.limitSeconds);
            std::printf("timer check, %s: %.2f s\n", faultName(c.fault), took);
            EXPECT_GE(server.requests(), 1);
        }
        {
            FaultyServer server(c.fault, {"<html>[ID42]</html>"});
            ASSERT_TRUE(server.running());
            const auto start = std::chrono::steady_clock::now();
            const ValidationOutcome outcome = requestId(server.address(), *network, answerLimit);
            const double took = secondsSince(start);
            EXPECT_EQ(outcome.result, c.validation);
            EXPECT_EQ(outcome.id, c.id);
            EXPECT_LT(took, c.limitSeconds);
            std::printf("validation request, %s: %.2f s\n", faultName(c.fault), took);
            EXPECT_EQ(server.requests(), 1);
        }
    }
}

// Nobody listens: both end at once, as "no connection".
TEST(NetworkFaults, RefusedEndsAtOnceAsNoConnection)
{
    auto network = platform::createPosixTcpClient();
    const ScoreServer nobody{"127.0.0.1", testsupport::refusedPort()};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(checkTimer(nobody, *network, platform::defaultAnswerLimit), timerCheckNoConnection);
    EXPECT_EQ(requestId(nobody, *network, platform::defaultAnswerLimit).result, ValidationResult::NotConnected);
    EXPECT_LT(secondsSince(start), 1.0);
}

// One byte a second keeps every single receive busy: only a limit for the
// whole answer ends it, at 3 s from the send, for the timer check and the
// validation request alike.
TEST(NetworkFaults, AServerThatTricklesOneByteASecondIsCutOffAtThreeSecondsPerAnswer)
{
    using testsupport::ScoreTestServer;
    ScoreTestServer::Habits trickle;
    trickle.byteGap = 1s;
    ScoreTestServer server(ScoreTestServer::bodies({"[1000]", "[1005]"}), ScoreTestServer::validationAnswer("[ID42]"),
                           trickle);
    ASSERT_TRUE(server.running());
    auto network = platform::createPosixTcpClient();
    const ScoreServer address{"127.0.0.1", server.port()};

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(checkTimer(address, *network, platform::defaultAnswerLimit), timerCheckNoConnection);
    double took = secondsSince(start);
    std::printf("timer check, one byte a second: %.2f s\n", took);
    EXPECT_GE(took, 2.9);
    EXPECT_LT(took, 4.0);

    start = std::chrono::steady_clock::now();
    const ValidationOutcome outcome = requestId(address, *network, platform::defaultAnswerLimit);
    took = secondsSince(start);
    std::printf("validation request, one byte a second: %.2f s\n", took);
    EXPECT_EQ(outcome.result, ValidationResult::Sent);
    EXPECT_EQ(outcome.id, "");
    EXPECT_GE(took, 2.9);
    EXPECT_LT(took, 4.0);
}
