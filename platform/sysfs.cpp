#include "platform/sysfs.h"

#include "platform/file_descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

} // namespace

std::string sysfsRoot()
{
    const char* root = std::getenv("TUFTRUN_SYSFS_ROOT");
    std::string text = root && *root ? root : "/sys";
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
    if (path != "/")
        path += '/';
    path += below;
    return path;
}

std::string systemPath(std::string_view absolute)
{
    constexpr std::string_view sys = "/sys";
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
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(buffer, size_t(n));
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

} // namespace platform
