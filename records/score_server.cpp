/*
 * Parses and formats the score server's address. parseScoreServer splits "HOST[:PORT]" at the
 * first colon and accepts the text only if both the port and the host pass their checks.
 * defaultScoreServer runs the build's text through the same parser once. hostHeaderValue and
 * scoresPageAddress turn a ScoreServer back into text and leave out port 80.
 */
#include "records/score_server.h"

#ifndef TUFTRUN_SCORE_SERVER
// Used when the build defines no TUFTRUN_SCORE_SERVER.
#define TUFTRUN_SCORE_SERVER "localhost"
#endif

namespace {

bool isHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool validHostName(std::string_view host)
{
    // 253 bounds the whole name and 63 each dot-separated label; "a..b" or a trailing dot leaves
    // an empty label and fails.
    if (host.empty() || host.size() > 253)
        return false;
    size_t labelStart = 0;
    while (labelStart <= host.size()) {
        size_t dot = host.find('.', labelStart);
        std::string_view label = host.substr(labelStart, dot == std::string_view::npos ? std::string_view::npos
                                                                                      : dot - labelStart);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label)
            if (!isHostCharacter(c))
                return false;
        if (dot == std::string_view::npos)
            break;
        labelStart = dot + 1;
    }
    return true;
}

std::optional<uint16_t> parsePort(std::string_view text)
{
    // At most five characters keeps value below 100000, so it cannot overflow; "08080" is accepted
    // as 8080, while "0" and "65536" are refused.
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    return uint16_t(value);
}

} // namespace

std::optional<ScoreServer> parseScoreServer(std::string_view text)
{
    ScoreServer server;
    std::string_view host = text;
    // Split at the first colon: "h:80:1" leaves "80:1" as the port, which fails, and "h:" fails on
    // the empty port.
    if (size_t colon = text.find(':'); colon != std::string_view::npos) {
        auto port = parsePort(text.substr(colon + 1));
        if (!port)
            return std::nullopt;
        server.port = *port;
        host = text.substr(0, colon);
    }
    if (!validHostName(host))
        return std::nullopt;
    server.host = std::string(host);
    return server;
}

const ScoreServer& defaultScoreServer()
{
    // The build checks the default's form; a default that still fails here
    // falls back to the local machine rather than to an unchecked text.
    static const ScoreServer server = parseScoreServer(TUFTRUN_SCORE_SERVER).value_or(ScoreServer{"localhost", 80});
    return server;
}

std::string hostHeaderValue(const ScoreServer& server)
{
    // E.g. {"localhost", 8080} gives "localhost:8080", and port 80 gives just "localhost".
    return server.port == 80 ? server.host : server.host + ":" + std::to_string(server.port);
}

std::string scoresPageAddress(const ScoreServer& server)
{
    return "http://" + hostHeaderValue(server) + "/benchmarks/tuftrun_scores.php";
}
