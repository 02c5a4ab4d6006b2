#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the score server is: the timer check, the validation request and the
// score page all talk to this one host.
struct ScoreServer {
    std::string host;
    uint16_t port = 80;
};

// The build's default ("localhost" unless the build chose another).
const ScoreServer& defaultScoreServer();

// "HOST" or "HOST:PORT": a host name of letters, digits, hyphens and dots, or
// an IPv4 address; a port from 1 to 65535 (80 when left out). None for
// anything else, so that no stray character can reach a request line.
std::optional<ScoreServer> parseScoreServer(std::string_view text);

// The Host header's value: the host, with ":PORT" unless the port is 80.
std::string hostHeaderValue(const ScoreServer& server);

// "http://HOST[:PORT]/benchmarks/tuftrun_scores.php": the score list on the
// score server, which every "Scores" button opens.
std::string scoresPageAddress(const ScoreServer& server);
