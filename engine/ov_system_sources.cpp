/*
 * Gives the engine its machine facts from the running Linux system. Files and directory listings
 * go through locate, which puts them under the test root when one is set. Memory, kernel name and
 * NVML answers are asked of the system directly, and no query keeps state beyond the root.
 */
#include "engine/ov_system_sources.h"

#include "platform/nvml_library.h"
#include "platform/sysfs.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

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

} // namespace

std::string ovLinuxSystemSources::locate(const std::string& path) const
{
    // With a root the path is appended as it is, so it must start with "/": root "/tmp/m" and
    // "/proc/meminfo" give "/tmp/m/proc/meminfo".
    return root_.empty() ? platform::systemPath(path) : root_ + path;
}

std::optional<std::string> ovLinuxSystemSources::readText(const std::string& path)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(locate(path).c_str(), "rb"));
    if (!file)
        return std::nullopt;
    std::string text;
    char buffer[65536];
    // Reads 64 KiB at a time and gives up as soon as the total passes maxTextSize, so a file is
    // never taken past 8 MiB.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, file.get())) {
        text.append(buffer, n);
        if (text.size() > maxTextSize)
            return std::nullopt;
    }
    // fread returns 0 both at end of file and on a read error; ferror tells them apart.
    if (std::ferror(file.get()))
        return std::nullopt;
    return text;
}

std::vector<std::string> ovLinuxSystemSources::listDirectory(const std::string& path)
{
    return platform::listDirectory(locate(path));
}

uint64_t ovLinuxSystemSources::physicalMemoryBytes()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes; a unit of 0 is taken as 1.
    return uint64_t(info.totalram) * uint64_t(info.mem_unit ? info.mem_unit : 1);
}

std::vector<platform::DrmCard> ovLinuxSystemSources::drmCards()
{
    return root_.empty() ? platform::listDrmCards() : platform::listDrmCards(root_ + "/sys");
}

std::optional<ovNvmlAnswer> ovLinuxSystemSources::queryNvml()
{
    const std::shared_ptr<platform::NvmlLibrary> library = platform::NvmlLibrary::system();
    if (!library)
        return std::nullopt;
    ovNvmlAnswer answer;
    // A library that loads but does not answer still gives an answer, with an empty version and a
    // count of 0.
    answer.driverVersion = library->driverVersion().value_or(std::string());
    answer.gpuCount = int(library->deviceCount().value_or(0));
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
