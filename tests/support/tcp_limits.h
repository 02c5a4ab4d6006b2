#pragma once
#include "platform/tcp_client.h"

#include <chrono>

namespace testsupport {

// Resolve and connect limits of `each`: short, so that the cases that run
// them out stay quick.
inline platform::TcpLimits limitsOf(std::chrono::milliseconds each)
{
    platform::TcpLimits limits;
    limits.resolve = limits.connect = each;
    return limits;
}

// The limits of the tests against silent or refusing loopback servers.
inline platform::TcpLimits quickLimits() { return limitsOf(std::chrono::milliseconds(500)); }

} // namespace testsupport
