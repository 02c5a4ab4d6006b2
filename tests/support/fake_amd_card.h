#pragma once
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// card0 of a sysfs tree under `root`, for a child program's
// TUFTRUN_SYSFS_ROOT: an AMD card, the firmware's display, with a hwmon
// temperature. The reading is replaced whole, so that the program never
// reads half a number.
class FakeAmdCard {
public:
    explicit FakeAmdCard(std::string root) : root_(std::move(root)) {}

    const std::string& root() const { return root_; }

    // The card with its first reading (millidegrees Celsius).
    void install(const std::string& millidegrees)
    {
        write("class/drm/card0/device/vendor", "0x1002\n");
        write("class/drm/card0/device/device", "0x73bf\n");
        write("class/drm/card0/device/boot_vga", "1\n");
        setTemperature(millidegrees);
    }

    void setTemperature(const std::string& millidegrees)
    {
        const std::string file = "class/drm/card0/device/hwmon/hwmon0/temp1_input";
        write(file + ".new", millidegrees + "\n");
        std::filesystem::rename(root_ + "/" + file + ".new", root_ + "/" + file);
    }

private:
    void write(const std::string& below, const std::string& text)
    {
        const std::filesystem::path path = root_ + "/" + below;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string root_;
};

} // namespace testsupport
