#pragma once
#include "tests/support/child_process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace thermaltest {

// A sysfs tree laid out in a temporary directory, which the program reads
// through TUFTRUN_SYSFS_ROOT for as long as the object lives.
class FakeSysfs {
public:
    FakeSysfs() : root_(testsupport::makeTempDir("sysfs")) { setenv("TUFTRUN_SYSFS_ROOT", root_.c_str(), 1); }
    ~FakeSysfs()
    {
        unsetenv("TUFTRUN_SYSFS_ROOT");
        std::filesystem::remove_all(root_);
    }
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    const std::string& root() const { return root_; }

    void write(const std::string& below, const std::string& text)
    {
        const std::filesystem::path path = root_ + "/" + below;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // class/drm/cardN with its PCI device, and a connector beside it, which is
    // no card.
    void card(int number, const char* vendor, const char* device, bool bootDisplay)
    {
        const std::string card = "class/drm/card" + std::to_string(number);
        write(card + "/device/vendor", std::string(vendor) + "\n");
        write(card + "/device/device", std::string(device) + "\n");
        write(card + "/device/boot_vga", bootDisplay ? "1\n" : "0\n");
        write(card + "-DP-1/status", "connected\n");
    }

    std::string temperatureFile(int card, int hwmon, int input = 1) const
    {
        return root_ + "/class/drm/card" + std::to_string(card) + "/device/hwmon/hwmon" + std::to_string(hwmon) +
               "/temp" + std::to_string(input) + "_input";
    }

    // The card's hwmon directory hwmonM with a temperature file tempN_input
    // (temp1 unless told), and its label file when a label is given.
    void temperature(int card, int hwmon, const std::string& text, int input = 1, const char* label = nullptr)
    {
        const std::string file = temperatureFile(card, hwmon, input).substr(root_.size() + 1);
        write(file, text);
        if (label)
            write(file.substr(0, file.size() - std::string("input").size()) + "label", std::string(label) + "\n");
    }

private:
    std::string root_;
};

} // namespace thermaltest
