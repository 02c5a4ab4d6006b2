#include "server/buffered_exchange.h"

#include "server/request_parser.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>

std::string answerBufferedRequest(ScoreRoutes& routes, const ServerLimits& limits, std::string_view bytes,
                                  const std::string& peerAddress)
{
    RequestParser parser(limits);
    boost::beast::error_code error;
    size_t used = 0;
    while (!parser.is_done()) {
        size_t n = parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), error);
        used += n;
        // The parser may take nothing more without calling it an error (a
        // body shorter than its Content-Length, all bytes given): that is an
        // incomplete request too, never a reason to ask again.
        if (error == boost::beast::http::error::need_more || (!error && n == 0)) {
            if (n == 0)
                return {}; // a real connection would wait, then time out
            error = {};
            continue;
        }
        if (error)
            break;
    }
    if (error)
        return answerBytes(textAnswer(parser.refusalStatus(error), "refused"), false, false);
    HttpRequest request = parser.request();
    request.peerAddress = peerAddress;
    return answerBytes(routes.answer(request), parser.keep_alive(), request.method == "HEAD");
}
