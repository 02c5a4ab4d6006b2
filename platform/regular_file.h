#pragma once
#include <cstddef>
#include <vector>

namespace platform {

// Reads the whole of a file the user put in place (an effect file, its
// pictures), only when it is a regular file of at most `maxBytes`. The file is
// opened without blocking and checked on the open descriptor, so a fifo, a
// device or a directory by that name never stalls the caller and cannot be
// swapped in between a check and the read. False for anything else; a file
// that shrinks while read gives what was there.
bool readRegularFile(const char* path, size_t maxBytes, std::vector<char>& bytes);

} // namespace platform
