/*
 * Serves HTTP on a loopback port for score tests. The constructor opens a listening socket and
 * starts an accept thread, which polls so it can notice stopping_ and gives each connection its
 * own worker thread running serve. serve buffers bytes until a blank line ends a request, records
 * it under mutex_, numbers non-validation requests across all connections and times them from the
 * first, then asks the validation responder or the main responder for a body and sends it the way
 * habits_ says. The destructor sets stopping_ and joins every thread; every wait polls or sleeps
 * in short steps so the threads end soon after.
 */
#include "tests/support/score_test_server.h"

#include "tests/support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace testsupport {

namespace {

// The poll timeout in the accept and read loops: the longest a thread goes between checks of
// stopping_.
constexpr int pollMs = 20;

} // namespace

// Each shorter constructor forwards to the full one, with no validation responder and default
// habits apart from delivery.
ScoreTestServer::ScoreTestServer(Responder responder, Delivery delivery)
    : ScoreTestServer(std::move(responder), ValidationResponder{}, Habits{delivery})
{
}

ScoreTestServer::ScoreTestServer(Responder responder, Habits habits)
    : ScoreTestServer(std::move(responder), ValidationResponder{}, habits)
{
}

ScoreTestServer::ScoreTestServer(Responder responder, ValidationResponder validation, Delivery delivery)
    : ScoreTestServer(std::move(responder), std::move(validation), Habits{delivery})
{
}

ScoreTestServer::ScoreTestServer(Responder responder, ValidationResponder validation, Habits habits)
    : responder_(std::move(responder)), validation_(std::move(validation)), habits_(habits)
{
    uint16_t port = 0;
    // A backlog of 16; on failure port_ stays 0, so running() is false and no thread starts.
    listenFd_ = listenOnLoopback(16, port);
    if (listenFd_ < 0)
        return;
    port_ = port;
    acceptor_ = std::thread([this] { acceptLoop(); });
}

ScoreTestServer::~ScoreTestServer()
{
    // The acceptor is joined first, so workers_, which only it appends to, has stopped growing
    // before it is walked.
    stopping_.store(true);
    if (acceptor_.joinable())
        acceptor_.join();
    for (auto& worker : workers_)
        worker.join();
    if (listenFd_ >= 0)
        close(listenFd_);
}

std::string ScoreTestServer::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> ScoreTestServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> ScoreTestServer::validationQueries() const
{
    std::lock_guard lock(mutex_);
    return validationQueries_;
}

void ScoreTestServer::acceptLoop()
{
    while (!stopping_.load()) {
        pollfd poller{listenFd_, POLLIN, 0};
        if (poll(&poller, 1, pollMs) <= 0)
            continue;
        // Close-on-exec keeps the connection out of any program the test process executes.
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Each write leaves at once, so a split answer really arrives in two
        // pieces.
        int noDelay = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        connections_.fetch_add(1);
        // workers_ is changed only on this thread until the destructor joins it, so it needs no
        // lock.
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void ScoreTestServer::serve(int fd)
{
    using Clock = std::chrono::steady_clock;
    std::string pending;
    std::optional<Clock::time_point> lastAnswer;
    bool open = true;
    while (open && !stopping_.load()) {
        // The idle close applies only after an answer has gone out and while no partial request is
        // buffered; e.g. with 5000 ms, the first check at or past 5 s after the last answer ends
        // the connection.
        if (habits_.closeWhenIdleFor.count() > 0 && lastAnswer && pending.empty() &&
            Clock::now() - *lastAnswer >= habits_.closeWhenIdleFor)
            break;
        pollfd poller{fd, POLLIN, 0};
        if (poll(&poller, 1, pollMs) <= 0)
            continue;
        char buffer[4096];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // Zero means the peer closed and a negative value an error; either ends the connection.
        if (n <= 0)
            break;
        pending.append(buffer, size_t(n));
        // Several requests from one read are handled in turn; once open is false the rest of
        // pending is dropped.
        for (size_t end; open && (end = pending.find("\r\n\r\n")) != std::string::npos;) {
            const std::string request = pending.substr(0, end + 4);
            pending.erase(0, end + 4);
            const auto now = Clock::now();
            static constexpr std::string_view validationStart = "GET /benchmarks/validate_tuftrun.php?";
            // A request counts as validation only when a validation responder was given and its
            // first line starts with exactly this GET prefix; otherwise it goes to responder_.
            const bool forValidation =
                validation_ && request.compare(0, validationStart.size(), validationStart) == 0;
            int index = 0;
            std::chrono::milliseconds sinceFirst{0};
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
                // Validation requests take no index and do not start the clock, so responder_ sees
                // 0, 1, ... over its own requests only.
                if (!forValidation) {
                    if (!firstRequest_)
                        firstRequest_ = now;
                    index = nextIndex_++;
                    sinceFirst = std::chrono::duration_cast<std::chrono::milliseconds>(now - *firstRequest_);
                }
            }
            // The reset request is still recorded in requests_ but never reaches the responder.
            if (!forValidation && index == habits_.resetAtRequest) {
                linger abort{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                close(fd);
                return;
            }
            std::optional<std::string> body;
            if (forValidation) {
                const size_t from = validationStart.size();
                // The query ends at the space before HTTP/1.1; e.g. "GET
                // /benchmarks/validate_tuftrun.php?id=3 HTTP/1.1" gives "id=3", and without that
                // text the query runs to the end of the request.
                const std::string query = request.substr(from, request.find(" HTTP/1.1\r\n") - from);
                {
                    std::lock_guard lock(mutex_);
                    validationQueries_.push_back(query);
                }
                const ValidationReply reply = validation_(query);
                if (reply.kind == ValidationReply::Kind::Reset) {
                    // Closing with a zero linger time sends a reset, not a FIN.
                    linger abort{1, 0};
                    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                    close(fd);
                    return;
                }
                // Silence leaves body empty, so the request goes unanswered and the connection
                // stays open.
                if (reply.kind == ValidationReply::Kind::Answer)
                    body = reply.body;
            } else {
                body = responder_(index, sinceFirst);
            }
            // With no body nothing is sent, and the connection keeps reading later requests.
            if (!body)
                continue;
            // A stop during the delay or a failed send ends the connection.
            if (!pause(habits_.answerDelay) || !sendAnswer(fd, *body)) {
                open = false;
                break;
            }
            // Idle time counts from when sending finished, not from when the request arrived.
            lastAnswer = Clock::now();
            if (habits_.closeAfterEachAnswer)
                open = false;
        }
    }
    close(fd);
}

bool ScoreTestServer::pause(std::chrono::milliseconds length) const
{
    const auto end = std::chrono::steady_clock::now() + length;
    // Sleeps in steps of at most 5 ms, so a stop is noticed within about that long.
    while (std::chrono::steady_clock::now() < end) {
        if (stopping_.load())
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - std::chrono::steady_clock::now(), std::chrono::milliseconds(5)));
    }
    return !stopping_.load();
}

bool ScoreTestServer::sendBytes(int fd, const std::string& text)
{
    // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE; a
    // short write also counts as failure.
    if (habits_.byteGap.count() == 0)
        return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The gap sits between bytes, not before the first: 10 bytes at 5 ms take about 45 ms.
        if (i > 0 && !pause(habits_.byteGap))
            return false;
        if (send(fd, text.data() + i, 1, MSG_NOSIGNAL) != 1)
            return false;
    }
    return true;
}

bool ScoreTestServer::sendAnswer(int fd, const std::string& body)
{
    // e.g. the body "[1000]" gives "Content-Length: 6".
    const std::string headers = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                std::to_string(body.size()) +
                                (habits_.closeAfterEachAnswer ? "\r\nConnection: close" : "") + "\r\n\r\n";
    if (habits_.delivery == Delivery::Whole)
        return sendBytes(fd, headers + body);
    // Each part goes through sendBytes, so a byte gap also applies within the headers and within
    // the body.
    return sendBytes(fd, headers) && pause(splitGap) && sendBytes(fd, body);
}

ScoreTestServer::Responder ScoreTestServer::clock(int base, double rate)
{
    return [base, rate](int, std::chrono::milliseconds sinceFirst) -> std::optional<std::string> {
        // e.g. base 1000, rate 4 and 1250 ms since the first request: 4 * 1250 / 1000 = 5, giving
        // "[1005]".
        const long seconds = base + std::lround(rate * double(sinceFirst.count()) / 1000.0);
        return "[" + std::to_string(seconds) + "]";
    };
}

ScoreTestServer::Responder ScoreTestServer::clockAt(int64_t startMs)
{
    return [startMs](int, std::chrono::milliseconds sinceFirst) -> std::optional<std::string> {
        return "[" + std::to_string((startMs + sinceFirst.count()) / 1000) + "]";
    };
}

ScoreTestServer::Responder ScoreTestServer::bodies(std::vector<std::string> answers)
{
    return [answers = std::move(answers)](int index, std::chrono::milliseconds) -> std::optional<std::string> {
        // An index past the list gets no answer, which leaves that request open.
        if (index < int(answers.size()))
            return answers[size_t(index)];
        return std::nullopt;
    };
}

ScoreTestServer::Responder ScoreTestServer::silent()
{
    return [](int, std::chrono::milliseconds) -> std::optional<std::string> { return std::nullopt; };
}

ScoreTestServer::ValidationResponder ScoreTestServer::validationAnswer(std::string body)
{
    return [body = std::move(body)](const std::string&) { return ValidationReply{ValidationReply::Kind::Answer, body}; };
}

ScoreTestServer::ValidationResponder ScoreTestServer::validationSilence()
{
    return [](const std::string&) { return ValidationReply{ValidationReply::Kind::Silence, {}}; };
}

ScoreTestServer::ValidationResponder ScoreTestServer::validationReset()
{
    return [](const std::string&) { return ValidationReply{ValidationReply::Kind::Reset, {}}; };
}

uint16_t refusedPort()
{
    // Bound, never listened on, then released: nothing will accept there.
    uint16_t port = 0;
    int fd = bindLoopback(port);
    if (fd >= 0)
        close(fd);
    return port;
}

} // namespace testsupport
