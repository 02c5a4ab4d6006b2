#pragma once
#include "server/server_limits.h"

#include <optional>
#include <string>
#include <vector>

// The command line of tuftrun-score-server.
struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string database = "tuftrun-scores.sqlite";
    ServerLimits limits;
    bool help = false;
};

struct ServerOptionsResult {
    std::optional<ServerOptions> options; // none when the line was wrong
    std::string error;
};

ServerOptionsResult parseServerOptions(const std::vector<std::string>& arguments);
std::string serverUsage();

// Whether --database names a PostgreSQL database rather than a SQLite file.
bool isPostgresDatabase(const std::string& database);
