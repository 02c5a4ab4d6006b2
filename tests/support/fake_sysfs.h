#pragma once
#include "tests/support/child_process.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// The kernel drivers whose sysfs layout FakeSysfs::gpu lays out.
enum class FakeGpuDriver { Amdgpu, I915, Xe, Nouveau, Nvidia };

// One graphics card as FakeSysfs::gpu lays it out.
struct FakeGpu {
    FakeGpuDriver driver = FakeGpuDriver::Amdgpu;
    std::string busId = "0000:03:00.0"; // PCI_SLOT_NAME
    bool bootDisplay = false;
};

// A sysfs tree in a directory, for the program's reads through
// TUFTRUN_SYSFS_ROOT. Every file is replaced whole (written beside, then
// renamed), so that a reader never sees half a number.
class FakeSysfs {
public:
    // In a temporary directory of its own, which the program (this process)
    // reads for as long as the object lives; removed afterwards.
    FakeSysfs() : root_(makeTempDir("sysfs")), owned_(true) { setenv("TUFTRUN_SYSFS_ROOT", root_.c_str(), 1); }
    // At `root`, which a child program reads (its own TUFTRUN_SYSFS_ROOT) or
    // a test's machine holds; left in place.
    explicit FakeSysfs(std::string root) : root_(std::move(root)), owned_(false) {}
    ~FakeSysfs()
    {
        if (!owned_)
            return;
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
        const std::string temporary = path.string() + ".new";
        std::ofstream(temporary, std::ios::binary) << text;
        std::filesystem::rename(temporary, path);
    }

    void link(const std::string& below, const std::string& target)
    {
        const std::filesystem::path path = root_ + "/" + below;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
    }

    void remove(const std::string& below) { std::filesystem::remove_all(root_ + "/" + below); }

    // class/drm/cardN with its PCI device (and its kernel driver's link when
    // one is named), and a connector beside it, which is no card.
    void card(int number, const char* vendor, const char* device, bool bootDisplay, const char* driver = nullptr)
    {
        const std::string card = "class/drm/card" + std::to_string(number);
        write(card + "/device/vendor", std::string(vendor) + "\n");
        write(card + "/device/device", std::string(device) + "\n");
        write(card + "/device/boot_vga", bootDisplay ? "1\n" : "0\n");
        if (driver)
            link(card + "/device/driver", std::string("../../../bus/pci/drivers/") + driver);
        write(card + "-DP-1/status", "connected\n");
    }

    // class/drm/cardN as its driver lays it out (the kernel's amdgpu, i915,
    // xe and nouveau hwmon documentation; the NVIDIA driver has no hwmon):
    // PCI ids, uevent with DRIVER= and PCI_SLOT_NAME=, the driver link,
    // boot_vga, the render node renderD(128+N), and hwmonN with the files
    // the driver offers, at these values:
    // - amdgpu: temp1 "edge" 45 °C, temp2 "junction" 52 °C, temp3 "mem" 60 °C,
    //   power1_average 212 W, freq1_input sclk 1845 MHz, freq2_input mclk
    //   1000 MHz, fan1_input 1650 RPM; device/gpu_busy_percent 97;
    // - i915: energy1_input 1 000 000 µJ (a counter), power1_max, no
    //   temperature; the card's gt_cur_freq_mhz 1300;
    // - xe: temp2 "pkg" 38 °C, temp3 "vram" 50 °C, energy1_input 1 000 000 µJ;
    //   device/tile0/gt0/freq0/act_freq 1950;
    // - nouveau: temp1 41 °C, fan1_input 1200 RPM, power1_input 35 W.
    // Answers the hwmon directory below the root.
    std::string gpu(int number, const FakeGpu& gpu)
    {
        struct Layout {
            const char* vendor;
            const char* device;
            const char* driver;
        };
        const Layout layout = [&]() -> Layout {
            switch (gpu.driver) {
            case FakeGpuDriver::Amdgpu: return {"0x1002", "0x73bf", "amdgpu"};
            case FakeGpuDriver::I915: return {"0x8086", "0x4680", "i915"};
            case FakeGpuDriver::Xe: return {"0x8086", "0xe20b", "xe"};
            case FakeGpuDriver::Nouveau: return {"0x10de", "0x1e84", "nouveau"};
            case FakeGpuDriver::Nvidia: return {"0x10de", "0x2206", "nvidia"};
            }
            return {"0x1002", "0x73bf", "amdgpu"};
        }();
        const std::string cardDirectory = "class/drm/card" + std::to_string(number);
        const std::string device = cardDirectory + "/device";
        card(number, layout.vendor, layout.device, gpu.bootDisplay, layout.driver);
        std::string ids = std::string(layout.vendor + 2) + ":" + std::string(layout.device + 2);
        for (char& c : ids)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        write(device + "/uevent", std::string("DRIVER=") + layout.driver + "\nPCI_CLASS=30000\nPCI_ID=" + ids +
                                      "\nPCI_SLOT_NAME=" + gpu.busId + "\nMODALIAS=pci:v0000" + ids + "\n");
        std::filesystem::create_directories(root_ + "/" + device + "/drm/renderD" + std::to_string(128 + number));
        std::filesystem::create_directories(root_ + "/" + device + "/drm/card" + std::to_string(number));
        const std::string hwmon = device + "/hwmon/hwmon" + std::to_string(number);
        switch (gpu.driver) {
        case FakeGpuDriver::Amdgpu:
            write(hwmon + "/name", "amdgpu\n");
            temperature(number, number, "45000\n", 1, "edge");
            temperature(number, number, "52000\n", 2, "junction");
            temperature(number, number, "60000\n", 3, "mem");
            write(hwmon + "/temp1_crit", "100000\n");
            write(hwmon + "/power1_average", "212000000\n");
            write(hwmon + "/power1_cap", "250000000\n");
            write(hwmon + "/freq1_input", "1845000000\n");
            write(hwmon + "/freq1_label", "sclk\n");
            write(hwmon + "/freq2_input", "1000000000\n");
            write(hwmon + "/freq2_label", "mclk\n");
            write(hwmon + "/fan1_input", "1650\n");
            write(hwmon + "/pwm1", "120\n");
            write(device + "/gpu_busy_percent", "97\n");
            break;
        case FakeGpuDriver::I915:
            write(hwmon + "/name", "i915\n");
            write(hwmon + "/energy1_input", "1000000\n");
            write(hwmon + "/power1_max", "225000000\n");
            write(hwmon + "/in0_input", "900\n");
            write(cardDirectory + "/gt_cur_freq_mhz", "1300\n");
            write(cardDirectory + "/gt_max_freq_mhz", "2400\n");
            break;
        case FakeGpuDriver::Xe:
            write(hwmon + "/name", "xe\n");
            temperature(number, number, "38000\n", 2, "pkg");
            temperature(number, number, "50000\n", 3, "vram");
            write(hwmon + "/energy1_input", "1000000\n");
            write(hwmon + "/power1_max", "150000000\n");
            write(device + "/tile0/gt0/freq0/act_freq", "1950\n");
            write(device + "/tile0/gt0/freq0/cur_freq", "2000\n");
            break;
        case FakeGpuDriver::Nouveau:
            write(hwmon + "/name", "nouveau\n");
            temperature(number, number, "41000\n");
            write(hwmon + "/fan1_input", "1200\n");
            write(hwmon + "/power1_input", "35000000\n");
            break;
        case FakeGpuDriver::Nvidia:
            break;
        }
        return hwmon;
    }

    std::string temperatureFile(int card, int hwmon, int input = 1) const
    {
        return root_ + "/" + temperatureBelow(card, hwmon, input);
    }

    // The card's hwmon directory hwmonM with a temperature file tempN_input
    // (temp1 unless told), and its label file when a label is given.
    void temperature(int card, int hwmon, const std::string& text, int input = 1, const char* label = nullptr)
    {
        const std::string file = temperatureBelow(card, hwmon, input);
        write(file, text);
        if (label)
            write(file.substr(0, file.size() - std::string("input").size()) + "label", std::string(label) + "\n");
    }

private:
    static std::string temperatureBelow(int card, int hwmon, int input)
    {
        return "class/drm/card" + std::to_string(card) + "/device/hwmon/hwmon" + std::to_string(hwmon) + "/temp" +
               std::to_string(input) + "_input";
    }

    std::string root_;
    bool owned_;
};

} // namespace testsupport
