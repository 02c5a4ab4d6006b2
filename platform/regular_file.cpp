/*
 * Opens the path without blocking and checks the open descriptor for a regular file of at most
 * maxBytes, then reads up to that size in a loop that retries interrupted reads.
 */
#include "platform/regular_file.h"

#include "platform/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool readRegularFile(const char* path, size_t maxBytes, std::vector<char>& bytes)
{
    // Every false return comes before the resize, so bytes is always empty on failure.
    bytes.clear();
    if (!path || !*path)
        return false;
    const FileDescriptor file(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return false;
    struct stat info {};
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        size_t(info.st_size) > maxBytes)
        return false;
    bytes.resize(size_t(info.st_size));
    size_t got = 0;
    // A file that grows after fstat is read only up to its earlier size.
    while (got < bytes.size()) {
        const ssize_t n = read(file.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // shrunk while read: keep what is there
        got += size_t(n);
    }
    bytes.resize(got);
    return true;
}

} // namespace platform
