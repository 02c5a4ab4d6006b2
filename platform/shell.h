#pragma once

namespace platform {

// Opens a web address with the desktop's default handler. A null or empty
// target does nothing and returns 0; otherwise the result is 1 when the
// desktop accepted the request, 0 when it did not.
int openInShell(const char* target);

} // namespace platform
