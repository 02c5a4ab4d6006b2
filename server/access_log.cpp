/*
 * Writes timestamped lines to stderr and makes request text fit for one log line. logLine builds a
 * UTC stamp from the system clock, takes the milliseconds as the epoch count modulo 1000, and
 * loops on write until the whole line is out or a write returns zero or fails.
 */
#include "server/access_log.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

void logLine(const std::string& text)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const long millis =
        long(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    std::string line = stamp + text + "\n";
    // One write of the whole line; a full pipe ends the line, never the server.
    for (size_t sent = 0; sent < line.size();) {
        ssize_t n = ::write(STDERR_FILENO, line.data() + sent, line.size() - sent);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
}

std::string printableForLog(const std::string& text)
{
    std::string out;
    // The text is cut to 200 bytes first, then every byte below 0x20 (tab and newline included)
    // and DEL becomes "?"; bytes above 127 pass unchanged.
    for (unsigned char c : text.substr(0, 200))
        out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
    return out;
}
