#include "platform/tcp_client.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/score_test_server.h"
#include "tests/support/tcp_limits.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::TcpFailure;

namespace {

using testsupport::limitsOf;

platform::Deadline in(std::chrono::milliseconds from) { return std::chrono::steady_clock::now() + from; }

std::chrono::steady_clock::duration since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::steady_clock::now() - start;
}

} // namespace

TEST(TcpClient, EachFailingStepIsNamed)
{
    auto client = platform::createPosixTcpClient(limitsOf(500ms));
    TcpFailure failure = TcpFailure::None;
    EXPECT_EQ(client->connect("", 80, failure), nullptr);
    EXPECT_EQ(failure, TcpFailure::Resolve);
    EXPECT_EQ(client->connect("127.0.0.1", testsupport::refusedPort(), failure), nullptr);
    EXPECT_EQ(failure, TcpFailure::Connect);

    testsupport::ScoreTestServer server(testsupport::ScoreTestServer::bodies({"[42]"}));
    auto connection = client->connect("localhost", server.port(), failure);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(failure, TcpFailure::None);
    const std::string request = "GET / HTTP/1.1\r\n\r\n";
    ASSERT_TRUE(connection->send(request.data(), request.size(), in(500ms)));
    char buffer[256] = {};
    long received = connection->receive(buffer, sizeof buffer - 1, in(500ms));
    ASSERT_GT(received, 0);
    EXPECT_NE(std::string(buffer, size_t(received)).find("[42]"), std::string::npos);
}

TEST(TcpClient, AResolverThatNeverReturnsCountsAsAFailedResolution)
{
    // The lookup is held until the caller has given up on it, then let go;
    // the test waits for it to return, so that whatever the client left
    // behind is touched by the late answer while the test still runs.
    struct Latches {
        std::promise<void> release, returned;
    };
    auto latches = std::make_shared<Latches>();
    std::shared_future<void> released = latches->release.get_future().share();
    std::future<void> returned = latches->returned.get_future();
    auto resolverStuck = [latches, released](const std::string&) -> std::optional<uint32_t> {
        released.wait_for(30s); // bounded: a test never hangs on it
        latches->returned.set_value();
        return htonl(INADDR_LOOPBACK);
    };
    auto client = platform::createPosixTcpClient(limitsOf(200ms), resolverStuck);
    TcpFailure failure = TcpFailure::None;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client->connect("slow.tuftrun.example", 80, failure), nullptr);
    EXPECT_EQ(failure, TcpFailure::Resolve);
    EXPECT_LT(since(start), 1s);
    latches->release.set_value();
    EXPECT_EQ(returned.wait_for(30s), std::future_status::ready);
    client.reset();
}

TEST(TcpClient, ReceiveGivesUpAtItsDeadlineWhenThePeerStaysSilent)
{
    testsupport::ScoreTestServer server(testsupport::ScoreTestServer::silent());
    auto client = platform::createPosixTcpClient(limitsOf(300ms));
    TcpFailure failure;
    auto connection = client->connect("127.0.0.1", server.port(), failure);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->send("x\r\n\r\n", 5, in(300ms)));
    char buffer[64];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection->receive(buffer, sizeof buffer, in(300ms)), platform::receiveTimedOut);
    EXPECT_GE(since(start), 250ms);
    EXPECT_LT(since(start), 2s);
}

TEST(TcpClient, ConnectGivesUpAtItsLimitWhenThePeerNeverAccepts)
{
    // A listener with a full queue that never accepts drops further
    // handshakes: the connection neither succeeds nor is refused.
    uint16_t port = 0;
    const int listener = testsupport::listenOnLoopback(0, port);
    ASSERT_GE(listener, 0);

    auto client = platform::createPosixTcpClient(limitsOf(300ms));
    std::vector<std::unique_ptr<platform::TcpConnection>> queued;
    TcpFailure failure = TcpFailure::None;
    const auto start = std::chrono::steady_clock::now();
    for (int attempt = 0; attempt < 8 && failure != TcpFailure::Connect; ++attempt) {
        if (auto connection = client->connect("127.0.0.1", port, failure))
            queued.push_back(std::move(connection));
    }
    EXPECT_EQ(failure, TcpFailure::Connect);
    EXPECT_LT(since(start), 5s);
    close(listener);
}

TEST(TcpClient, SendingToAPeerThatHasGoneFailsInsteadOfEndingTheProcess)
{
    // Accepts one connection and closes it at once.
    uint16_t port = 0;
    const int listener = testsupport::listenOnLoopback(1, port);
    ASSERT_GE(listener, 0);
    std::thread closer([listener] {
        int fd = accept(listener, nullptr, nullptr);
        if (fd >= 0)
            close(fd);
    });

    auto client = platform::createPosixTcpClient(limitsOf(500ms));
    TcpFailure failure;
    auto connection = client->connect("127.0.0.1", port, failure);
    closer.join();
    close(listener);
    ASSERT_NE(connection, nullptr);
    // The first send may still be taken by the kernel; the peer's reset then
    // makes the next ones fail. Without MSG_NOSIGNAL, SIGPIPE would end the
    // test here.
    const std::string chunk(65536, 'x');
    bool failed = false;
    for (int i = 0; i < 20 && !failed; ++i) {
        failed = !connection->send(chunk.data(), chunk.size(), in(500ms));
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(failed);
}

namespace {

// A connection whose receives hand out scripted pieces, one per call; then
// each receive reports `afterScript` (closed, timed out or broken).
class ScriptedConnection final : public platform::TcpConnection {
public:
    ScriptedConnection(std::vector<std::string> pieces, long afterScript)
        : pieces_(std::move(pieces)), afterScript_(afterScript)
    {
    }
    bool send(const char*, size_t, platform::Deadline) override { return true; }
    long receive(char* buffer, size_t capacity, platform::Deadline) override
    {
        ++receives;
        if (next_ == pieces_.size())
            return afterScript_;
        std::string& piece = pieces_[next_];
        const size_t n = std::min(capacity, piece.size());
        piece.copy(buffer, n);
        piece.erase(0, n);
        if (piece.empty())
            ++next_;
        return long(n);
    }
    int receives = 0;

private:
    std::vector<std::string> pieces_;
    size_t next_ = 0;
    long afterScript_;
};

bool closedBracket(std::string_view text)
{
    const size_t open = text.find('[');
    return open != std::string_view::npos && text.find(']', open + 1) != std::string_view::npos;
}

} // namespace

TEST(TcpClient, AnAnswerIsReadUntilCompleteClosedFullBrokenOrSilent)
{
    using End = platform::AnswerEnd;
    const std::string headers = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n";
    const long closed = platform::receivePeerClosed, silent = platform::receiveTimedOut,
               broken = platform::receiveBroken;
    struct {
        const char* name;
        std::vector<std::string> pieces;
        long afterScript;
        size_t capacity;
        std::string expected;
        End end;
        int receives;
        bool closedBeforeAnswering;
    } cases[] = {
        {"whole_in_one", {headers + "[1000]"}, silent, 4095, headers + "[1000]", End::Complete, 1, false},
        {"body_after_headers", {headers, "[1000]"}, silent, 4095, headers + "[1000]", End::Complete, 2, false},
        {"number_cut_in_two", {headers + "[10", "00]", "next answer"}, silent, 4095, headers + "[1000]",
         End::Complete, 2, false},
        {"a_close_bracket_before_the_open_one_is_not_enough", {"]x", "[5]"}, silent, 4095, "]x[5]", End::Complete,
         2, false},
        {"peer_closes_first", {headers, "[10"}, closed, 4095, headers + "[10", End::PeerClosed, 3, false},
        {"silence_ends_the_wait", {headers}, silent, 4095, headers, End::TimedOut, 2, false},
        {"reset_mid_answer", {headers}, broken, 4095, headers, End::Broken, 2, false},
        {"nothing_at_all", {}, silent, 4095, "", End::TimedOut, 1, false},
        {"closed_before_a_byte", {}, closed, 4095, "", End::PeerClosed, 1, true},
        {"reset_before_a_byte", {}, broken, 4095, "", End::Broken, 1, true},
        {"capacity_reached", {std::string(3000, 'x'), std::string(3000, 'y')}, silent, 4095,
         std::string(3000, 'x') + std::string(1095, 'y'), End::Full, 2, false},
    };
    for (const auto& c : cases) {
        ScriptedConnection connection(c.pieces, c.afterScript);
        const platform::Answer answer = platform::receiveAnswer(connection, c.capacity, closedBracket, in(1s));
        EXPECT_EQ(answer.text, c.expected) << c.name;
        EXPECT_EQ(answer.end, c.end) << c.name;
        EXPECT_EQ(connection.receives, c.receives) << c.name;
        EXPECT_EQ(platform::closedBeforeAnswering(answer), c.closedBeforeAnswering) << c.name;
    }
}

// The limit holds for the whole answer: a peer that sends a byte every
// 100 ms keeps every single receive busy, yet the answer ends at its
// deadline, with what came so far.
TEST(TcpClient, OneDeadlineCoversTheSendAndTheWholeAnswer)
{
    testsupport::ScoreTestServer::Habits trickle;
    trickle.byteGap = 100ms;
    testsupport::ScoreTestServer server(testsupport::ScoreTestServer::bodies({"[1000]"}), trickle);
    ASSERT_TRUE(server.running());
    auto client = platform::createPosixTcpClient(limitsOf(500ms));
    TcpFailure failure;
    auto connection = client->connect("127.0.0.1", server.port(), failure);
    ASSERT_NE(connection, nullptr);
    const auto start = std::chrono::steady_clock::now();
    const platform::Answer answer = platform::exchange(*connection, "GET / HTTP/1.1\r\n\r\n", 4095, closedBracket, 600ms);
    EXPECT_GE(since(start), 550ms);
    EXPECT_LT(since(start), 1s);
    EXPECT_EQ(answer.end, platform::AnswerEnd::TimedOut);
    EXPECT_GE(answer.text.size(), 3u);
    EXPECT_LE(answer.text.size(), 8u);
    EXPECT_EQ(answer.text, std::string("HTTP/1.1").substr(0, answer.text.size()));
}

TEST(TcpClient, DiscardingWhatIsPendingTellsAnOpenConnectionFromAClosedOne)
{
    // The tail of an answer that was read only up to its bracket is dropped,
    // and the connection is still good for the next request.
    // The server's idle limit leaves the second request, due a moment after
    // the first answer, plenty of room on a loaded machine.
    testsupport::ScoreTestServer::Habits closing;
    closing.closeWhenIdleFor = 1s;
    testsupport::ScoreTestServer server(testsupport::ScoreTestServer::bodies({"[1] tail", "[2]"}), closing);
    ASSERT_TRUE(server.running());
    auto client = platform::createPosixTcpClient(limitsOf(500ms));
    TcpFailure failure;
    auto connection = client->connect("127.0.0.1", server.port(), failure);
    ASSERT_NE(connection, nullptr);
    // Only the first ten bytes of the first answer are read.
    const std::string request = "GET / HTTP/1.1\r\n\r\n";
    ASSERT_TRUE(connection->send(request.data(), request.size(), in(500ms)));
    char head[10];
    ASSERT_EQ(connection->receive(head, sizeof head, in(500ms)), long(sizeof head));
    std::this_thread::sleep_for(50ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(platform::discardPending(*connection));
    // Well under the half-second limit a waiting read would run out, with
    // room for a loaded machine to preempt a call that returns at once.
    EXPECT_LT(since(start), 250ms) << "it does not wait";
    const platform::Answer second = platform::exchange(*connection, request, 4095, closedBracket, 500ms);
    EXPECT_EQ(second.end, platform::AnswerEnd::Complete);
    EXPECT_EQ(second.text.rfind("HTTP/1.1 200 OK", 0), 0u) << second.text;
    EXPECT_EQ(second.text.find("tail"), std::string::npos);
    EXPECT_NE(second.text.find("[2]"), std::string::npos);

    // Idle past the server's limit: closed. When the server's thread gets
    // to close it is up to the scheduler, so the answer is awaited (each
    // call still returns at once) rather than expected at a guessed moment.
    std::this_thread::sleep_for(closing.closeWhenIdleFor);
    const auto closedBy = std::chrono::steady_clock::now() + 10s;
    bool open = true;
    while (open && std::chrono::steady_clock::now() < closedBy) {
        open = platform::discardPending(*connection);
        if (open)
            std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(open) << "still taken for open 10 s after the server closed it";
}
