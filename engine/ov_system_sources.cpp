#include "engine/ov_system_sources.h"

#include "platform/sysfs.h"

#include <dlfcn.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace Orvane_nsp {

namespace {

// Enough for the largest file read (the PCI id list, about 1.5 MB); anything
// bigger is not what it claims to be.
constexpr size_t maxTextSize = 8u << 20;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
struct LibraryCloser {
    void operator()(void* library) const { dlclose(library); }
};

} // namespace

std::string ovLinuxSystemSources::locate(const std::string& path) const
{
    return root_.empty() ? platform::systemPath(path) : root_ + path;
}

std::optional<std::string> ovLinuxSystemSources::readText(const std::string& path)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(locate(path).c_str(), "rb"));
    if (!file)
        return std::nullopt;
    std::string text;
    char buffer[65536];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, file.get())) {
        text.append(buffer, n);
        if (text.size() > maxTextSize)
            return std::nullopt;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    return text;
}

std::vector<std::string> ovLinuxSystemSources::listDirectory(const std::string& path)
{
    return platform::listDirectory(locate(path));
}

std::string ovLinuxSystemSources::linkTarget(const std::string& path)
{
    char target[4096];
    ssize_t length = readlink(locate(path).c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, size_t(length)) : std::string();
}

uint64_t ovLinuxSystemSources::physicalMemoryBytes()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return 0;
    return uint64_t(info.totalram) * uint64_t(info.mem_unit ? info.mem_unit : 1);
}

std::optional<ovNvmlAnswer> ovLinuxSystemSources::queryNvml()
{
    // Loaded at run time: the program must start on machines without the
    // NVIDIA driver, where the library is simply not there.
    std::unique_ptr<void, LibraryCloser> library(dlopen("libnvidia-ml.so.1", RTLD_NOW | RTLD_LOCAL));
    if (!library)
        return std::nullopt;
    using InitFn = int (*)();
    using ShutdownFn = int (*)();
    using DriverVersionFn = int (*)(char*, unsigned);
    using DeviceCountFn = int (*)(unsigned*);
    auto init = reinterpret_cast<InitFn>(dlsym(library.get(), "nvmlInit_v2"));
    auto shutdown = reinterpret_cast<ShutdownFn>(dlsym(library.get(), "nvmlShutdown"));
    auto driverVersion = reinterpret_cast<DriverVersionFn>(dlsym(library.get(), "nvmlSystemGetDriverVersion"));
    auto deviceCount = reinterpret_cast<DeviceCountFn>(dlsym(library.get(), "nvmlDeviceGetCount_v2"));
    constexpr int success = 0;
    if (!init || !shutdown || !driverVersion || !deviceCount || init() != success)
        return std::nullopt;
    ovNvmlAnswer answer;
    char version[96] = {};
    if (driverVersion(version, sizeof version - 1) == success)
        answer.driverVersion = version;
    unsigned count = 0;
    if (deviceCount(&count) == success)
        answer.gpuCount = int(count);
    shutdown();
    return answer;
}

std::string ovLinuxSystemSources::kernelName()
{
    utsname name {};
    if (uname(&name) != 0)
        return {};
    return std::string(name.sysname) + " " + name.release;
}

} // namespace Orvane_nsp
