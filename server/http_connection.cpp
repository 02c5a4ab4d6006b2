/*
 * Carries one client connection through waiting, reading, answering and closing, each step begun
 * from the completion handler of the step before. An idle connection sits on the idle deadline
 * list, a request head is read under the head deadline, and the answer comes either at once on the
 * loop thread or from a worker whose result is posted back to the socket's executor. After its
 * single write the connection loops back for another request or closes, gracefully by draining or
 * at once. Each pending handler holds a shared pointer to the connection, and phase_ tells
 * deadlinePassed and stopWhenIdle what state it is in.
 */
#include "server/http_connection.h"

#include "server/access_log.h"
#include "server/serving_core.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>


namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Room for a whole head at its limit plus a small body: a client streaming
// more is refused before the buffer grows further.
size_t bufferLimit(const ServerLimits& limits)
{
    // If headerLimit gives 16384, for example, the buffer stops growing at 24576 bytes.
    return headerLimit(limits) + 8192;
}

// What a closing connection reads and drops at most before it closes.
constexpr size_t drainLimit = 256 * 1024;

// A client reaching a dual-stack socket over IPv4 arrives as a v4-mapped IPv6 address and is shown
// in its plain IPv4 form; without a remote endpoint the log shows "-".
std::string peerOf(const asio::ip::tcp::socket& socket)
{
    boost::system::error_code error;
    auto endpoint = socket.remote_endpoint(error);
    if (error)
        return "-";
    auto address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return address.to_v6().to_v4().to_string();
    return address.to_string();
}

} // namespace

HttpConnection::HttpConnection(ServingCore& core, asio::ip::tcp::socket socket)
    : core_(core), socket_(std::move(socket)), buffer_(bufferLimit(core.limits()))
{
    // Taken once while the socket is open, so log lines written after a close still name the
    // client.
    peer_ = peerOf(socket_);
    boost::system::error_code ignored;
    // Each answer is one write; Nagle would hold it back for the client's
    // delayed acknowledgement of the previous one.
    socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
}

HttpConnection::~HttpConnection()
{
    // Runs when the last pending handler lets go of its shared pointer.
    core_.forget(this);
}

void HttpConnection::start()
{
    waitForRequest();
}

void HttpConnection::deadlinePassed()
{
    // A head not complete in time gets no answer, only the log line.
    if (phase_ == Phase::readingRequest)
        logLine(peer_ + " - - 408 (request not complete within " +
                std::to_string(core_.limits().requestDeadline.count()) + " s)");
    // Idle, write and drain deadlines close silently.
    closeNow();
}

void HttpConnection::stopWhenIdle()
{
    // A connection reading or answering is left to finish: dispatch and send see core_.stopping()
    // and drop keep-alive.
    if (phase_ == Phase::waitingForRequest)
        closeNow();
}

void HttpConnection::waitForRequest()
{
    phase_ = Phase::waitingForRequest;
    // A fresh parser per request, so no state from the previous request carries over.
    parser_.emplace(core_.limits());
    // Bytes left over in the buffer skip both the idle wait and the socket read.
    if (buffer_.size() > 0) {
        // The next request came with the last one.
        readRequest();
        return;
    }
    core_.idleDeadlines().start(*this);
    socket_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code error, size_t received) {
                                // An error or zero bytes means the client went away before sending
                                // anything: close without a log line.
                                if (error || received == 0)
                                    return self->closeNow();
                                self->buffer_.commit(received);
                                self->readRequest();
                            });
}

void HttpConnection::readRequest()
{
    phase_ = Phase::readingRequest;
    // The deadline counts from the request's first byte to its end, not
    // from one byte to the next.
    core_.headDeadlines().start(*this);
    http::async_read(socket_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, size_t) { self->onRequestRead(error); });
}

void HttpConnection::onRequestRead(beast::error_code error)
{
    // Whichever read deadline was running ends here, before any answer is built.
    DeadlineList::stop(*this);
    if (!error) {
        dispatch();
        return;
    }
    // The client closed, or closeNow cancelled the read after a deadline: nothing is answered.
    if (error == http::error::end_of_stream || error == asio::error::eof ||
        error == asio::error::connection_reset || error == asio::error::operation_aborted ||
        error == http::error::partial_message) {
        closeNow();
        return;
    }
    // Any other error is a refusal; a head cut short may have no method or target yet, and the log
    // then shows "-".
    const HttpRequest& partial = parser_->request();
    refuse(parser_->refusalStatus(error), partial.method.empty() ? "-" : partial.method,
           partial.target.empty() ? "-" : partial.target);
}

void HttpConnection::refuse(int status, const std::string& method, const std::string& target)
{
    // Every refusal closes the connection after its answer.
    keepAlive_ = false;
    headOnly_ = false;
    HttpRequest request;
    request.method = method;
    request.target = target;
    request.peerAddress = peer_;
    const char* reason = status == 414   ? "request line too long"
                         : status == 431 ? "request headers too large"
                         : status == 413 ? "request body too large"
                                         : "malformed request";
    send(textAnswer(status, reason), request);
}

void HttpConnection::dispatch()
{
    phase_ = Phase::answering;
    HttpRequest request = parser_->request();
    request.peerAddress = peer_;
    keepAlive_ = parser_->keep_alive() && !core_.stopping();
    headOnly_ = request.method == "HEAD";
    if (!ScoreRoutes::needsStore(request)) {
        send(core_.routes().answer(request), request);
        return;
    }
    // The store may take its time (or hang until its own time limit): the
    // loop goes on serving everyone else meanwhile.
    ScoreRoutes& routes = core_.routes();
    auto executor = socket_.get_executor();
    // The worker only computes the answer; posting back to the socket's executor makes send, the
    // socket and the deadline lists run on the loop thread, and the captured pointer keeps the
    // connection alive meanwhile.
    bool queued = core_.pool().submit([self = shared_from_this(), &routes, executor, request]() mutable {
        HttpAnswer answer = routes.answer(request);
        asio::post(executor, [self = std::move(self), answer = std::move(answer), request = std::move(request)] {
            self->send(answer, request);
        });
    });
    // A full pool is answered at once with 503, the connection kept as keepAlive_ says.
    if (!queued)
        send(textAnswer(503, "the server is busy, try again shortly"), request);
}

void HttpConnection::send(const HttpAnswer& answer, const HttpRequest& request)
{
    // A worker's answer can arrive after stopping began, so keep-alive is checked again here.
    if (core_.stopping())
        keepAlive_ = false;
    phase_ = Phase::answering;
    // Only a refusal with no parsed method uses "-", and its client is the connection's own peer;
    // the query is cut from the logged target, so "/scores?page=2" logs as "/scores".
    const std::string client = request.method == "-" ? peer_ : core_.routes().clientAddress(request);
    logLine(client + " " + printableForLog(request.method) + " " +
            printableForLog(request.target.substr(0, request.target.find('?'))) + " " +
            std::to_string(answer.status));
    // out_ must outlive the async_write that points into it, hence a member rather than a local.
    out_ = answerBytes(answer, keepAlive_, headOnly_);
    core_.writeDeadlines().start(*this);
    asio::async_write(socket_, asio::buffer(out_), [self = shared_from_this()](beast::error_code error, size_t) {
        DeadlineList::stop(*self);
        if (error)
            return self->closeNow();
        if (self->keepAlive_ && !self->core_.stopping()) {
            self->waitForRequest();
            return;
        }
        // Closing only after the client has read the answer and stopped sending avoids a reset
        // that could discard an answer still on its way.
        self->closeGracefully();
    });
}

void HttpConnection::closeGracefully()
{
    phase_ = Phase::closing;
    boost::system::error_code ignored;
    // Shutting down the send side tells the client the answer is complete, while reads continue.
    socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    core_.drainDeadlines().start(*this);
    drained_ = 0;
    drain();
}

void HttpConnection::drain()
{
    buffer_.consume(buffer_.size());
    socket_.async_read_some(buffer_.prepare(16384), [self = shared_from_this()](beast::error_code error, size_t n) {
        self->drained_ += n;
        // Ends on the client's close, on any error, or once more than 262144 bytes have been
        // dropped; the drain deadline covers a client that sends nothing.
        if (error || self->drained_ > drainLimit)
            return self->closeNow();
        self->buffer_.commit(n);
        self->drain();
    });
}

void HttpConnection::closeNow()
{
    phase_ = Phase::closing;
    DeadlineList::stop(*this);
    boost::system::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    // Closing cancels pending operations; their handlers get an error and release their shared
    // pointers.
    socket_.close(ignored);
}
