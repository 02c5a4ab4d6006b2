#pragma once
#include "platform/drm_cards.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orvane_nsp {

// What the NVIDIA management library tells, when it is installed.
struct ovNvmlAnswer {
    std::string driverVersion;
    int gpuCount = 0;
};

// Where the engine's machine answers come from: small system files, directory
// listings, the DRM cards, the kernel's memory count and the
// NVIDIA library.
// Tests put a fake machine in its place.
class ovSystemSources {
public:
    virtual ~ovSystemSources() = default;
    // A small text file (/proc, /sys, /etc, /usr/share); none when unreadable.
    virtual std::optional<std::string> readText(const std::string& path) = 0;
    // The names in a directory, without "." and "..".
    virtual std::vector<std::string> listDirectory(const std::string& path) = 0;
    // The machine's DRM cards (platform/drm_cards.h).
    virtual std::vector<platform::DrmCard> drmCards() = 0;
    // Installed physical memory in bytes; 0 when unknown.
    virtual uint64_t physicalMemoryBytes() = 0;
    // None when the library is absent or does not answer.
    virtual std::optional<ovNvmlAnswer> queryNvml() = 0;
    // The kernel's name and release ("Linux 6.1.0-13-amd64").
    virtual std::string kernelName() = 0;
};

// The running Linux system. Paths are read below `root` when one is given,
// which lets tests lay out a whole machine in a directory; without one, sysfs
// paths start at the program's sysfs root (platform/sysfs.h) and the rest at
// "/". The memory count, NVML (the one shared loader of platform/) and the
// kernel name always come from the running system.
class ovLinuxSystemSources : public ovSystemSources {
public:
    explicit ovLinuxSystemSources(std::string root = {}) : root_(std::move(root)) {}
    std::optional<std::string> readText(const std::string& path) override;
    std::vector<std::string> listDirectory(const std::string& path) override;
    std::vector<platform::DrmCard> drmCards() override;
    uint64_t physicalMemoryBytes() override;
    std::optional<ovNvmlAnswer> queryNvml() override;
    std::string kernelName() override;

private:
    std::string locate(const std::string& path) const;

    std::string root_;
};

} // namespace Orvane_nsp
