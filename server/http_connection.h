#pragma once
#include "server/deadline_list.h"
#include "server/http_exchange.h"
#include "server/request_parser.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <memory>
#include <optional>
#include <string>

class ServingCore;

// One client connection on the serving loop: waits for a request (idle,
// holding no thread), reads its head under the whole-head deadline and the
// size limits, answers it in one write, and either waits for the next one or
// closes. Lives as long as an operation of its own is pending. Every wait
// has its time limit on one of the core's deadline lists.
class HttpConnection : public std::enable_shared_from_this<HttpConnection>, private DeadlineList::Waiter {
public:
    HttpConnection(ServingCore& core, boost::asio::ip::tcp::socket socket);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    void start();
    // The server is stopping: a connection between requests closes now, one
    // with a request begun closes after answering it.
    void stopWhenIdle();

private:
    enum class Phase { waitingForRequest, readingRequest, answering, closing };

    void deadlinePassed() override;
    void waitForRequest();
    void readRequest();
    void onRequestRead(boost::beast::error_code error);
    void refuse(int status, const std::string& method, const std::string& target);
    void dispatch();
    void send(const HttpAnswer& answer, const HttpRequest& request);
    void closeGracefully();
    void drain();
    void closeNow();

    ServingCore& core_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
    std::optional<RequestParser> parser_;
    std::string peer_;
    std::string out_;
    Phase phase_ = Phase::waitingForRequest;
    bool keepAlive_ = true;
    bool headOnly_ = false;
    size_t drained_ = 0;
};
