#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Every read of the kernel's sysfs starts at one root: $TUFTRUN_SYSFS_ROOT when
// it is set and not empty, else "/sys". A test, or a user chasing a sensor
// problem, lays out a copy of the files the program reads in a directory and
// points the variable at it. The variable is read on every call, so a test can
// change it between cases.
std::string sysfsRoot();

// A path below sysfs ("class/drm/card0/device/vendor"; a leading "/" is
// allowed) joined to the root.
std::string sysfsPath(std::string_view below);

// An absolute path of the running system with "/sys" replaced by the sysfs
// root: "/sys/class/drm" moves, "/proc/cpuinfo" or "/system" stay as they are.
std::string systemPath(std::string_view absolute);

// A small text file read whole, at most `limit` bytes; none when it cannot be
// opened or read, or is longer than that.
std::optional<std::string> readSmallFile(const std::string& path, size_t limit = 4096);

// The entries of a directory without "." and ".."; empty when unreadable.
std::vector<std::string> listDirectory(const std::string& path);

// A sysfs file holding one whole decimal number ("45500\n", "-3"); none when
// the file cannot be read, is empty or holds anything else.
std::optional<long long> readSmallInteger(const std::string& path);

// A sysfs file holding one hexadecimal id ("0x10de\n"), 0 to 0xffff; none for
// anything else.
std::optional<int> readPciId(const std::string& path);

// The value of KEY in a sysfs "uevent" file ("DRIVER=amdgpu" lines); "" when
// the file or the key is not there.
std::string ueventValue(const std::string& ueventPath, std::string_view key);

// The last part of a symbolic link's target ("../../bus/pci/drivers/amdgpu"
// → "amdgpu"); "" when the path is no link.
std::string linkTargetName(const std::string& path);

} // namespace platform
