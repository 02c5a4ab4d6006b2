#pragma once
#include "server/http_exchange.h"
#include "server/server_limits.h"

#include <boost/beast/http/basic_parser.hpp>

// Reads one request head (and a small body, which no route uses) and holds
// the request to the server's limits while it is read: the request line's
// length, the number of header lines and their bytes. The parser itself
// never buffers more than `headerLimit()` bytes of a head, however many lines
// a client streams.
class RequestParser final : public boost::beast::http::basic_parser<true> {
public:
    explicit RequestParser(const ServerLimits& limits);

    // The request as read so far; complete once the parser is done.
    const HttpRequest& request() const { return request_; }
    // The status that refuses what was read when parsing failed: 414, 431,
    // 413 or 400.
    int refusalStatus(const boost::beast::error_code& error) const;

private:
    using string_view = boost::beast::string_view;
    using error_code = boost::beast::error_code;

    void on_request_impl(boost::beast::http::verb, string_view method, string_view target, int version,
                         error_code& error) override;
    void on_response_impl(int, string_view, int, error_code&) override {}
    void on_field_impl(boost::beast::http::field field, string_view name, string_view value,
                       error_code& error) override;
    void on_header_impl(error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
    std::size_t on_body_impl(string_view body, error_code&) override { return body.size(); }
    void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code&) override { return body.size(); }
    void on_finish_impl(error_code&) override {}

    const ServerLimits& limits_;
    HttpRequest request_;
    size_t fields_ = 0;
    size_t fieldBytes_ = 0;
    int refusal_ = 0;
};

// What the head of a request may take in all: its line and its header lines
// with their separators.
size_t headerLimit(const ServerLimits& limits);
