/*
 * Checks that paths under /sys are moved below the root named by TUFTRUN_SYSFS_ROOT while other
 * paths stay as given, and that small files are read whole or not at all. The tests set and unset
 * that variable in the process's own environment.
 */
#include "platform/sysfs.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Sysfs, PathsStartAtTheRootTheEnvironmentNames)
{
    struct Case {
        const char* root; // TUFTRUN_SYSFS_ROOT; null: unset
        const char* path;
        const char* expected;
    };
    // An unset or empty root keeps /sys. A trailing slash on the root does not double.
    // "/system/file" starts with the text "/sys" but is not under /sys, so it is left as given.
    const Case cases[] = {
        {nullptr, "/sys/class/drm", "/sys/class/drm"},
        {"", "/sys/class/drm", "/sys/class/drm"},
        {"/tmp/fake", "/sys/class/drm/card0/device/vendor", "/tmp/fake/class/drm/card0/device/vendor"},
        {"/tmp/fake/", "/sys/devices/system/cpu/cpu0/cpufreq/base_frequency",
         "/tmp/fake/devices/system/cpu/cpu0/cpufreq/base_frequency"},
        {"/tmp/fake", "/sys", "/tmp/fake"},
        {"/tmp/fake", "/proc/cpuinfo", "/proc/cpuinfo"},
        {"/tmp/fake", "/system/file", "/system/file"},
        {"/tmp/fake", "/etc/os-release", "/etc/os-release"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.root ? c.root : "(unset)") + " " + c.path);
        // Overwrite 1 replaces whatever root the previous case left.
        if (c.root)
            setenv("TUFTRUN_SYSFS_ROOT", c.root, 1);
        else
            unsetenv("TUFTRUN_SYSFS_ROOT");
        EXPECT_EQ(platform::systemPath(c.path), c.expected);
    }
    // sysfsPath takes a path relative to the root, with or without a leading slash.
    setenv("TUFTRUN_SYSFS_ROOT", "/tmp/fake", 1);
    EXPECT_EQ(platform::sysfsPath("class/drm"), "/tmp/fake/class/drm");
    EXPECT_EQ(platform::sysfsPath("/class/drm"), "/tmp/fake/class/drm");
    unsetenv("TUFTRUN_SYSFS_ROOT");
    EXPECT_EQ(platform::sysfsPath("class/drm"), "/sys/class/drm");
}

TEST(Sysfs, SmallFilesReadWholeOrNotAtAll)
{
    EXPECT_EQ(platform::readSmallFile("/nonexistent/file"), std::nullopt);
    // A directory opens but cannot be read.
    EXPECT_EQ(platform::readSmallFile("/"), std::nullopt);
    auto version = platform::readSmallFile("/proc/version");
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->rfind("Linux", 0), 0u);
    // "/proc/version" is longer than 4 bytes, so a 4-byte limit gives nothing instead of a cut
    // prefix.
    EXPECT_EQ(platform::readSmallFile("/proc/version", 4), std::nullopt);
}
