#include "server/request_parser.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

namespace http = boost::beast::http;

namespace {
constexpr int uriTooLong = 414;
constexpr int headersTooLarge = 431;
constexpr int contentTooLarge = 413;
constexpr int badRequest = 400;
// No route takes a body; a small one is read and dropped so that the
// connection stays usable.
constexpr std::uint64_t maxBody = 4096;
} // namespace

size_t headerLimit(const ServerLimits& limits)
{
    // The request line around its target, and each header line's ": " and
    // line end, are counted on top of the limits of their own.
    return limits.maxTargetLength + limits.maxHeaderBytes + 64 + 4 * limits.maxHeaderCount;
}

RequestParser::RequestParser(const ServerLimits& limits) : limits_(limits)
{
    header_limit(std::uint32_t(headerLimit(limits)));
    body_limit(maxBody);
    // Whatever follows the head in the buffer stays there for the next
    // request on the connection.
    eager(false);
}

void RequestParser::on_request_impl(http::verb, string_view method, string_view target, int version,
                                    error_code& error)
{
    if (target.size() > limits_.maxTargetLength) {
        refusal_ = uriTooLong;
        error = http::error::bad_target;
        return;
    }
    if (version != 10 && version != 11) {
        refusal_ = badRequest;
        error = http::error::bad_version;
        return;
    }
    request_.method = std::string(method);
    request_.target = std::string(target);
}

void RequestParser::on_field_impl(http::field, string_view name, string_view value, error_code& error)
{
    ++fields_;
    fieldBytes_ += name.size() + value.size() + 4;
    if (fields_ > limits_.maxHeaderCount || fieldBytes_ > limits_.maxHeaderBytes) {
        refusal_ = headersTooLarge;
        error = http::error::header_limit;
        return;
    }
    if (boost::beast::iequals(name, "X-Forwarded-For"))
        request_.forwardedFor = std::string(value);
}

int RequestParser::refusalStatus(const error_code& error) const
{
    if (refusal_ != 0)
        return refusal_;
    if (error == http::error::header_limit || error == http::error::buffer_overflow)
        return headersTooLarge;
    if (error == http::error::body_limit)
        return contentTooLarge;
    return badRequest;
}
