/*
 * Builds paths below a sysfs root that the environment can move, and reads small kernel files:
 * whole text, a decimal integer, a hexadecimal PCI id, a uevent key and a link target. The readers
 * go through readSmallFile or a plain POSIX call. An unreadable or malformed file comes back as an
 * empty result rather than an error, so callers can probe for a sensor or device and simply move
 * on.
 */
#include "platform/sysfs.h"

#include "platform/file_descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

struct DirCloser {
    // Lets unique_ptr close the directory stream on every return path of listDirectory.
    void operator()(DIR* dir) const { closedir(dir); }
};

} // namespace

std::string sysfsRoot()
{
    const char* root = std::getenv("TUFTRUN_SYSFS_ROOT");
    std::string text = root && *root ? root : "/sys";
    // Trailing slashes are dropped so that sysfsPath adds exactly one, e.g. "/tmp/sys//" becomes
    // "/tmp/sys". A root of "/" alone is kept.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string sysfsPath(std::string_view below)
{
    while (!below.empty() && below.front() == '/')
        below.remove_prefix(1);
    std::string path = sysfsRoot();
    if (below.empty())
        return path;
    // A root of "/" already ends in a slash, so "class/drm" gives "/class/drm" rather than
    // "//class/drm".
    if (path != "/")
        path += '/';
    path += below;
    return path;
}

std::string systemPath(std::string_view absolute)
{
    constexpr std::string_view sys = "/sys";
    // The test after the prefix keeps "/sysfoo" where it is. "/sys" alone maps to the root itself,
    // because sysfsPath is then given an empty rest.
    if (absolute.substr(0, sys.size()) != sys || (absolute.size() > sys.size() && absolute[sys.size()] != '/'))
        return std::string(absolute);
    return sysfsPath(absolute.substr(sys.size()));
}

std::optional<std::string> readSmallFile(const std::string& path, size_t limit)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is tried again and does not count as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(buffer, size_t(n));
        // The size is checked after appending, so a file of exactly `limit` bytes passes and one
        // byte more fails. Reading stops at the first chunk that goes past the limit.
        if (text.size() > limit)
            return std::nullopt;
    }
}

std::vector<std::string> listDirectory(const std::string& path)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    return names;
}

std::optional<long long> readSmallInteger(const std::string& path)
{
    const auto text = readSmallFile(path, 64);
    if (!text)
        return std::nullopt;
    std::string_view digits = *text;
    // Sysfs values end in a newline, and from_chars stops there, so the newline is trimmed to let
    // the whole-text test below pass. Leading blanks are not trimmed, so " 12" fails.
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == ' '))
        digits.remove_suffix(1);
    long long value = 0;
    auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must take up the whole remaining text, so "12abc" gives none.
    if (digits.empty() || error != std::errc() || last != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<int> readPciId(const std::string& path)
{
    const auto text = readSmallFile(path, 64);
    if (!text)
        return std::nullopt;
    std::string_view digits = *text;
    if (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X")
        digits.remove_prefix(2);
    int id = -1;
    // Base-16 from_chars takes no "0x", which is why the prefix is stripped above. Text after the
    // digits, such as the newline, is accepted: "0x10de\n" gives 0x10de, that is 4318.
    auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id, 16);
    if (error != std::errc() || last == digits.data() || id < 0 || id > 0xffff)
        return std::nullopt;
    return id;
}

std::string ueventValue(const std::string& ueventPath, std::string_view key)
{
    const auto text = readSmallFile(ueventPath);
    if (!text)
        return {};
    std::string_view rest = *text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // The size test guards the index, and the '=' test keeps a key from matching a longer one:
        // with the key DRIVER, a line "DRIVER_X=1" is skipped.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            return std::string(line.substr(key.size() + 1));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return {};
}

std::string linkTargetName(const std::string& path)
{
    char target[4096];
    // readlink adds no terminator, so the returned length alone bounds the text. A failure and an
    // empty target both give "".
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    std::string_view text(target, size_t(length));
    // Trailing slashes are dropped so that a target such as "drivers/amdgpu/" still gives
    // "amdgpu".
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    const size_t slash = text.find_last_of('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

} // namespace platform
