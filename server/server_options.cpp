/*
 * Turns the server's argument list into ServerOptions and supplies the usage text. Each value is
 * checked, and the result is either the options or one error message naming the bad option.
 * Parsing stops at the first error. A later option overrides an earlier one of the same name, and
 * --help only sets a flag, so errors after it are still reported.
 */
#include "server/server_options.h"

#include <arpa/inet.h>

#include <charconv>

namespace {

// Accepts a decimal long in [min, max] with no other characters. Empty text, a leading "+", a
// trailing character or a value out of range give none; "08080" reads as 8080.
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
    // The defaults and ranges in this text restate ServerOptions, ServerLimits and the checks
    // below, so they must change together.
    return "Usage: tuftrun-score-server [options]\n"
           "Serves the timer, the score validation and the score list of Tuftrun's contest mode.\n"
           "\n"
           "  --listen HOST:PORT       address to listen on (default 127.0.0.1:8080; port 0 picks a free one;\n"
           "                           an IPv6 address in brackets: [::1]:8080)\n"
           "  --database PATH|URI      SQLite file (default tuftrun-scores.sqlite) or\n"
           "                           postgresql://USER@HOST/DB for a PostgreSQL database\n"
           "  --workers N              threads for the requests that use the database (default 16)\n"
           "  --trusted-proxy ADDRESS  take the client's address from X-Forwarded-For, but only on\n"
           "                           requests that come from this address (a reverse proxy)\n"
           "  --keep-addresses-days N  forget the client address of a stored run after N days\n"
           "                           (default 30; 0 never stores it)\n"
           "  --submissions-per-minute N\n"
           "                           validations allowed per client address and minute (default 30)\n"
           "  --help                   this text\n"
           "\n"
           "Logs one line per request to stderr, each starting with the UTC time. SIGTERM or SIGINT\n"
           "finish the requests in flight, then stop, within 10 seconds.\n"
           "A PostgreSQL password comes from PGPASSWORD or the PGPASSFILE file (~/.pgpass).\n";
}

bool isPostgresDatabase(const std::string& database)
{
    // Only these two prefixes mean PostgreSQL; any other value is taken as a SQLite file path.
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
        // Every option except --help and -h takes the next argument as its value, and that
        // argument is consumed before the option is recognised. So an unknown option followed by
        // anything is reported as unknown, and one at the end as unknown or missing its value.
        if (i + 1 >= arguments.size())
            return {std::nullopt, "unknown option or missing value: " + option};
        const std::string& value = arguments[++i];
        if (option == "--listen") {
            // The port is whatever follows the last colon. "[::1]:8080" gives the host "::1" and
            // "localhost:0" picks a free port, while an unbracketed "::1:8080" or the empty host
            // of ":8080" is refused.
            size_t colon = value.rfind(':');
            auto port = colon == std::string::npos ? std::nullopt : number(value.substr(colon + 1), 0, 65535);
            std::string host = colon == std::string::npos ? std::string() : value.substr(0, colon);
            // An IPv6 address comes in brackets, as in a URL: [::1]:8080.
            if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
                host = host.substr(1, host.size() - 2);
            else if (host.find_first_of("[]:") != std::string::npos)
                host.clear();
            if (!port || host.empty())
                return {std::nullopt, "--listen wants HOST:PORT or [IPV6]:PORT, not " + value};
            options.host = host;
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
        } else if (option == "--trusted-proxy") {
            in6_addr v6{};
            in_addr v4{};
            // Only a literal IPv4 or IPv6 address is accepted, never a host name. It is kept as
            // typed because clientAddress compares it as text with the peer address.
            if (inet_pton(AF_INET, value.c_str(), &v4) != 1 && inet_pton(AF_INET6, value.c_str(), &v6) != 1)
                return {std::nullopt, "--trusted-proxy wants the proxy's IP address, not " + value};
            options.limits.trustedProxy = value;
        } else if (option == "--keep-addresses-days") {
            auto n = number(value, 0, 36500);
            if (!n)
                return {std::nullopt, "--keep-addresses-days wants 0 to 36500"};
            options.limits.keepAddressesDays = int(*n);
        } else if (option == "--submissions-per-minute") {
            // The cap of 1000000000 fits in an int, so the cast below keeps the value.
            auto n = number(value, 1, 1000000000);
            if (!n)
                return {std::nullopt, "--submissions-per-minute wants a positive number"};
            options.limits.submissionsPerMinute = int(*n);
        } else {
            return {std::nullopt, "unknown option: " + option};
        }
    }
    // help is returned as a flag alongside the other parsed options.
    return {options, {}};
}
