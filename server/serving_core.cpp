#include "server/serving_core.h"

#include "server/access_log.h"
#include "server/http_connection.h"

#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>

#include <memory>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// How many connections whose time ran out are closed before the loop looks
// at its sockets again: each close (with its log line) costs some tens of
// microseconds, so a few keep every other client's wait well under a
// millisecond however many ran out together.
constexpr size_t closedPerTurn = 16;

std::string shownAddress(const std::string& host, int port)
{
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

} // namespace

ServingCore::ServingCore(ScoreRoutes& routes, const ServerLimits& limits)
    : routes_(routes),
      limits_(limits),
      idleDeadlines_(io_, limits.keepAlive, closedPerTurn),
      headDeadlines_(io_, limits.requestDeadline, closedPerTurn),
      writeDeadlines_(io_, limits.writeTimeout, closedPerTurn),
      drainDeadlines_(io_, limits.drainTime, closedPerTurn),
      pool_(limits.workers, limits.queuedRequests)
{
}

ServingCore::~ServingCore()
{
    pool_.stop();
}

int ServingCore::listen(const std::string& host, int port)
{
    boost::system::error_code error;
    tcp::resolver resolver(io_);
    auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, error);
    if (error || found.empty())
        throw ListenError("cannot listen on " + shownAddress(host, port) + ": " +
                          (error ? error.message() : "no address"));
    const tcp::endpoint endpoint = found.begin()->endpoint();
    auto fail = [&](const char* step) {
        throw ListenError("cannot listen on " + shownAddress(host, port) + ": " + error.message() + " (" + step +
                          ")");
    };
    if (acceptor_.open(endpoint.protocol(), error))
        fail("socket");
    acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
    if (endpoint.protocol() == tcp::v6())
        acceptor_.set_option(asio::ip::v6_only(true), error);
    if (acceptor_.bind(endpoint, error))
        fail("bind");
    // A deep queue: many clients connecting at once wait in the kernel for
    // the loop to accept them instead of being dropped.
    if (acceptor_.listen(asio::socket_base::max_listen_connections, error))
        fail("listen");
    return acceptor_.local_endpoint().port();
}

void ServingCore::run()
{
    running_ = true;
    accept();
    io_.run();
    running_ = false;
    // Queued store work whose connection is gone is dropped; the work
    // running now ends within the store's own time limits.
    pool_.stop();
}

void ServingCore::stop()
{
    asio::post(io_, [this] {
        if (stopping_)
            return;
        stopping_ = true;
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        acceptRetry_.cancel();
        // Copy: closing a connection may take it out of the set.
        std::vector<HttpConnection*> open(connections_.begin(), connections_.end());
        for (HttpConnection* connection : open)
            connection->stopWhenIdle();
        // Whatever the clients do, the loop ends at the deadline.
        stopTimer_.expires_after(limits_.stopDeadline);
        stopTimer_.async_wait([this](boost::system::error_code error) {
            if (!error)
                io_.stop();
        });
        if (connections_.empty())
            endWhenDone();
    });
}

void ServingCore::endWhenDone()
{
    // The loop ends by itself once nothing is left pending.
    stopTimer_.cancel();
    for (DeadlineList* list : {&idleDeadlines_, &headDeadlines_, &writeDeadlines_, &drainDeadlines_})
        list->cancelTimer();
}

void ServingCore::forget(HttpConnection* connection)
{
    connections_.erase(connection);
    if (running_ && stopping_ && connections_.empty())
        endWhenDone();
}

void ServingCore::accept()
{
    acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
        if (stopping_)
            return;
        if (error) {
            if (error == asio::error::operation_aborted)
                return;
            // Out of descriptors or memory: try again shortly instead of
            // spinning on the same error.
            logLine("error: accept: " + error.message());
            acceptRetry_.expires_after(std::chrono::milliseconds(100));
            acceptRetry_.async_wait([this](boost::system::error_code e) {
                if (!e && !stopping_)
                    accept();
            });
            return;
        }
        auto connection = std::make_shared<HttpConnection>(*this, std::move(socket));
        connections_.insert(connection.get());
        connection->start();
        accept();
    });
}
