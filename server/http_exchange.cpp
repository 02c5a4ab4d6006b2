/*
 * Turns an answer into HTTP/1.1 bytes by hand: the status line, Content-Type and Allow when set,
 * Content-Length, an optional Connection: close, then the body unless headOnly.
 */
#include "server/http_exchange.h"

namespace {

const char* reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // An unlisted status keeps its exact number and gets "Unknown" as its phrase.
    default: return "Unknown";
    }
}

} // namespace

HttpAnswer textAnswer(int status, const std::string& reason)
{
    // textAnswer(503, "busy") has the body "busy\n", so its Content-Length is 5.
    return {status, "text/plain; charset=utf-8", reason + "\n", {}};
}

std::string answerBytes(const HttpAnswer& answer, bool keepAlive, bool headOnly)
{
    std::string bytes;
    // 160 bytes covers the usual status line and headers, so the string rarely grows again.
    bytes.reserve(160 + (headOnly ? 0 : answer.body.size()));
    bytes += "HTTP/1.1 ";
    bytes += std::to_string(answer.status);
    bytes += ' ';
    bytes += reasonPhrase(answer.status);
    bytes += "\r\n";
    if (!answer.contentType.empty()) {
        bytes += "Content-Type: ";
        bytes += answer.contentType;
        bytes += "\r\n";
    }
    if (!answer.allow.empty()) {
        bytes += "Allow: ";
        bytes += answer.allow;
        bytes += "\r\n";
    }
    bytes += "Content-Length: ";
    bytes += std::to_string(answer.body.size());
    // Content-Length stays the full body size even when headOnly drops the body.
    bytes += keepAlive ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n";
    if (!headOnly)
        bytes += answer.body;
    return bytes;
}
