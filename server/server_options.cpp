#include "server/server_options.h"

#include <charconv>

namespace {

std::optional<long> number(const std::string& text, long min, long max)
{
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

std::string serverUsage()
{
    return "Usage: tuftrun-score-server [options]\n"
           "Serves the timer, the score validation and the score list of Tuftrun's contest mode.\n"
           "\n"
           "  --listen HOST:PORT       address to listen on (default 127.0.0.1:8080; port 0 picks a free one)\n"
           "  --database PATH|URI      SQLite file (default tuftrun-scores.sqlite) or\n"
           "                           postgresql://USER@HOST/DB for a PostgreSQL database\n"
           "  --workers N              request threads (default 16)\n"
           "  --submissions-per-minute N\n"
           "                           validations allowed per client address and minute (default 30)\n"
           "  --help                   this text\n"
           "\n"
           "Logs one line per request to stderr. SIGTERM or SIGINT finish the requests in flight, then stop.\n";
}

bool isPostgresDatabase(const std::string& database)
{
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

ServerOptionsResult parseServerOptions(const std::vector<std::string>& arguments)
{
    ServerOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            return {std::nullopt, "unknown option or missing value: " + option};
        const std::string& value = arguments[++i];
        if (option == "--listen") {
            size_t colon = value.rfind(':');
            auto port = colon == std::string::npos ? std::nullopt : number(value.substr(colon + 1), 0, 65535);
            if (!port || colon == 0)
                return {std::nullopt, "--listen wants HOST:PORT, not " + value};
            options.host = value.substr(0, colon);
            options.port = int(*port);
        } else if (option == "--database") {
            if (value.empty())
                return {std::nullopt, "--database wants a file or a postgresql:// address"};
            options.database = value;
        } else if (option == "--workers") {
            auto n = number(value, 1, 1024);
            if (!n)
                return {std::nullopt, "--workers wants 1 to 1024"};
            options.limits.workers = size_t(*n);
        } else if (option == "--submissions-per-minute") {
            auto n = number(value, 1, 1000000000);
            if (!n)
                return {std::nullopt, "--submissions-per-minute wants a positive number"};
            options.limits.submissionsPerMinute = int(*n);
        } else {
            return {std::nullopt, "unknown option: " + option};
        }
    }
    return {options, {}};
}
