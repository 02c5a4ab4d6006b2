#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A score server for tests on a loopback port it picks itself. Every request
// (a header block ending in an empty line) gets an HTTP answer whose body the
// test's responder chooses; a responder that answers none leaves the request
// unanswered, with the connection held open.
class ScoreTestServer {
public:
    // `index`: the request's place among all the server has received (0, 1,
    // ...), whichever connection it came on; `sinceFirst`: the time since the
    // server's first request arrived.
    using Responder = std::function<std::optional<std::string>(int index, std::chrono::milliseconds sinceFirst)>;

    // How an answer goes out: in one write, or as many HTTP servers do, the
    // headers first and the body in a second write `splitGap` later.
    enum class Delivery { Whole, HeadersThenBody };
    static constexpr std::chrono::milliseconds splitGap{80};

    // How the validation endpoint ("/benchmarks/validate_tuftrun.php") answers
    // one request: with a body, not at all (the connection held open), or by
    // resetting the connection.
    struct ValidationReply {
        enum class Kind { Answer, Silence, Reset };
        Kind kind = Kind::Answer;
        std::string body;
    };
    // Gets the request's query (the text after "?", up to the blank before
    // "HTTP/1.1").
    using ValidationResponder = std::function<ValidationReply(const std::string& query)>;

    // The ways of real web servers that a client has to live with.
    struct Habits {
        Delivery delivery = Delivery::Whole;
        // Between reading the request (when the responder reads its clock)
        // and the first byte of the answer.
        std::chrono::milliseconds answerDelay{0};
        // Closes a connection when no new request has come this long after
        // its last answer, as servers do with idle kept-alive connections
        // (Apache: 5 s). Zero: kept open.
        std::chrono::milliseconds closeWhenIdleFor{0};
        // Keep-alive off: every answer says "Connection: close" and the
        // connection is closed after it.
        bool closeAfterEachAnswer = false;
        // The answer one byte at a time, this long apart. Zero: not so.
        std::chrono::milliseconds byteGap{0};
        // The request with this index (see Responder) is not answered: the
        // connection is reset instead, as it is when a request meets a
        // connection the server has just closed. -1: none.
        int resetAtRequest = -1;
    };

    explicit ScoreTestServer(Responder responder, Delivery delivery = Delivery::Whole);
    ScoreTestServer(Responder responder, Habits habits);
    // Requests for the validation endpoint go to `validation`, all others to
    // `responder`.
    ScoreTestServer(Responder responder, ValidationResponder validation, Delivery delivery = Delivery::Whole);
    ScoreTestServer(Responder responder, ValidationResponder validation, Habits habits);
    ~ScoreTestServer();
    ScoreTestServer(const ScoreTestServer&) = delete;
    ScoreTestServer& operator=(const ScoreTestServer&) = delete;

    bool running() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    // "127.0.0.1:PORT", for /score_server=.
    std::string address() const;

    // Every request received so far, whole, in arrival order.
    std::vector<std::string> requests() const;
    int connectionCount() const { return connections_.load(); }
    // The query of every validation request so far, in arrival order.
    std::vector<std::string> validationQueries() const;

    // A clock of whole seconds that starts at `base` on the server's first
    // request and runs `rate` times as fast as real time, rounded to the
    // nearest second: "[1000]", then "[1005]" five seconds later.
    static Responder clock(int base, double rate = 1.0);
    // A clock of whole seconds as a server's time() reads it: `startMs`
    // milliseconds at the server's first request, running with real time,
    // the fraction cut off. "[1700000000]" for 1'700'000'000'750, and the
    // next second 250 ms later.
    static Responder clockAt(int64_t startMs);
    // The given bodies for requests 0, 1, ...; none for the rest.
    static Responder bodies(std::vector<std::string> answers);
    // Accepts and never answers.
    static Responder silent();
    // The same body for every validation request, and the other two replies.
    static ValidationResponder validationAnswer(std::string body);
    static ValidationResponder validationSilence();
    static ValidationResponder validationReset();

private:
    void acceptLoop();
    void serve(int fd);

    bool sendAnswer(int fd, const std::string& body);
    bool sendBytes(int fd, const std::string& text);
    // Waits `length`, or less when the server is stopping; false then.
    bool pause(std::chrono::milliseconds length) const;

    Responder responder_;
    ValidationResponder validation_;
    Habits habits_;
    int nextIndex_ = 0; // under mutex_
    std::optional<std::chrono::steady_clock::time_point> firstRequest_; // under mutex_
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::string> validationQueries_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

// A loopback port nothing listens on: a connection there is refused.
uint16_t refusedPort();

} // namespace testsupport
