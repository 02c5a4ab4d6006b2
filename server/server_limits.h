#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// What one server instance allows each client and itself.
struct ServerLimits {
    // The client's longest validation request line is about 1.1 kB; a
    // longer target is refused with 414.
    size_t maxTargetLength = 4096;
    // All header lines together (names and values), and their number; more
    // is refused with 431 as soon as it has been read, and the connection
    // closed.
    size_t maxHeaderBytes = 8192;
    size_t maxHeaderCount = 64;
    int submissionsPerMinute = 30;
    // Threads that run the requests touching the store, and the requests
    // that may wait for one (more are answered 503 at once).
    size_t workers = 16;
    size_t queuedRequests = 1024;
    // The timer check sends its second request five seconds after the
    // first, on the same connection: the idle time allowed between requests
    // must be longer than that.
    std::chrono::seconds keepAlive{10};
    // From a request's first byte to the end of its head: a client that
    // trickles its header lines is cut off then, however steadily it sends.
    std::chrono::seconds requestDeadline{10};
    std::chrono::seconds writeTimeout{10};
    // How long a closing connection reads and drops what the client still
    // sends, so that the kernel does not reset the connection under the
    // answer.
    std::chrono::seconds drainTime{1};
    // From SIGTERM to the exit, whatever the clients do: requests begun
    // before the signal get this long to finish.
    std::chrono::milliseconds stopDeadline{8000};
    int64_t pageSize = 50;
    // The reverse proxy whose X-Forwarded-For names the real client; empty
    // when the server faces its clients directly.
    std::string trustedProxy;
    // How long a stored run keeps the address it came from: long enough to
    // find the source of a flood of fake scores, no longer. 0 stores none.
    int keepAddressesDays = 30;
};
