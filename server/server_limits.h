#pragma once
#include <chrono>
#include <cstddef>

// What one server instance allows each client and itself.
struct ServerLimits {
    // The client's longest validation request line is about 1.1 kB; a
    // longer target is refused with 414.
    size_t maxTargetLength = 4096;
    // All header lines together (names and values), and their number; more
    // is refused with 431.
    size_t maxHeaderBytes = 8192;
    size_t maxHeaderCount = 64;
    int submissionsPerMinute = 30;
    size_t workers = 16;
    size_t queuedConnections = 64;
    // The timer check sends its second request five seconds after the
    // first, on the same connection: the idle time allowed between requests
    // must be longer than that.
    std::chrono::seconds keepAlive{10};
    std::chrono::seconds readTimeout{10};
    std::chrono::seconds writeTimeout{10};
    int64_t pageSize = 50;
};
