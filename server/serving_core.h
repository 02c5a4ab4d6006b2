#pragma once
#include "server/deadline_list.h"
#include "server/score_routes.h"
#include "server/server_limits.h"
#include "server/worker_pool.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <stdexcept>
#include <string>
#include <unordered_set>

class HttpConnection;

// Why the server could not listen, with the system's own words:
// "cannot listen on 127.0.0.1:8080: Address already in use".
class ListenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The serving core: one thread runs every connection on epoll, so a
// connection that idles between requests or trickles its bytes costs a
// socket and a buffer, never a thread. Requests that touch the store go to
// the worker pool and their connection waits without holding the loop; the
// timer is answered on the loop at once.
class ServingCore {
public:
    ServingCore(ScoreRoutes& routes, const ServerLimits& limits);
    ~ServingCore();
    ServingCore(const ServingCore&) = delete;
    ServingCore& operator=(const ServingCore&) = delete;

    // Binds and listens; port 0 takes a free one. The port bound; throws
    // ListenError.
    int listen(const std::string& host, int port);
    // Serves until stop() and then until the requests begun have been
    // answered, or the stop deadline has passed.
    void run();
    // Safe from any thread, also more than once.
    void stop();

    // For the connections, on the loop's thread only.
    ScoreRoutes& routes() { return routes_; }
    const ServerLimits& limits() const { return limits_; }
    WorkerPool& pool() { return pool_; }
    bool stopping() const { return stopping_; }
    void forget(HttpConnection* connection);
    // The connections' time limits, one list for each kind of wait.
    DeadlineList& idleDeadlines() { return idleDeadlines_; }
    DeadlineList& headDeadlines() { return headDeadlines_; }
    DeadlineList& writeDeadlines() { return writeDeadlines_; }
    DeadlineList& drainDeadlines() { return drainDeadlines_; }

private:
    void accept();
    void endWhenDone();

    ScoreRoutes& routes_;
    ServerLimits limits_;
    // Declared before the loop: connections still queued in the loop when it
    // is destroyed take themselves out of this set.
    std::unordered_set<HttpConnection*> connections_;
    bool running_ = false;
    bool stopping_ = false;
    boost::asio::io_context io_{1};
    boost::asio::ip::tcp::acceptor acceptor_{io_};
    boost::asio::steady_timer stopTimer_{io_};
    boost::asio::steady_timer acceptRetry_{io_};
    DeadlineList idleDeadlines_;
    DeadlineList headDeadlines_;
    DeadlineList writeDeadlines_;
    DeadlineList drainDeadlines_;
    // Destroyed first: its threads post their answers to the loop.
    WorkerPool pool_;
};
