#pragma once
#include <cstdint>

namespace testsupport {

// A socket listening on 127.0.0.1 with `backlog`, at a port the kernel
// picked (written to `port`), or -1 when none could be made. The caller
// closes it.
int listenOnLoopback(int backlog, uint16_t& port);

// The same socket before it listens: bound to its port, where connections
// are refused. -1 when none could be made.
int bindLoopback(uint16_t& port);

} // namespace testsupport
