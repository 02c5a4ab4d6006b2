#include "engine/ov_hardware_probe.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_sysfs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace Orvane_nsp;
namespace fs = std::filesystem;

namespace {

// A machine laid out in a directory: the real reading code runs on it, only
// the kernel's memory count, NVML and the kernel name are made up.
class FakeMachine final : public ovLinuxSystemSources {
public:
    explicit FakeMachine(const std::string& root) : ovLinuxSystemSources(root), root_(root) {}

    void write(const std::string& path, const std::string& text)
    {
        fs::create_directories(fs::path(root_ + path).parent_path());
        std::ofstream(root_ + path, std::ios::binary) << text;
    }
    // A DRM card with its PCI device and kernel driver.
    void card(int number, const char* vendor, const char* device, const char* driver, bool bootVga)
    {
        sysfs.card(number, vendor, device, bootVga, driver);
    }

    uint64_t physicalMemoryBytes() override { return memory; }
    std::optional<ovNvmlAnswer> queryNvml() override { return nvml; }
    std::string kernelName() override { return "Linux 6.1.0-test"; }

    uint64_t memory = 17179869184ull;
    std::optional<ovNvmlAnswer> nvml;

private:
    std::string root_;
    testsupport::FakeSysfs sysfs{root_ + "/sys"};
};

ovHardwareAnswers glAnswers()
{
    ovHardwareAnswers a;
    a.glRenderer = "GL Renderer";
    a.glVersion = "4.6.0 Driver 1.2";
    return a;
}

class HardwareProbe : public testing::Test {
protected:
    void TearDown() override { fs::remove_all(root); }
    ovHardwareAnswers probe(ovHardwareAnswers answers = glAnswers())
    {
        probeSystem(answers, machine);
        return answers;
    }
    std::string root = testsupport::makeTempDir("machine");
    FakeMachine machine{root};
};

} // namespace

TEST_F(HardwareProbe, NvidiaThroughItsManagementLibrary)
{
    machine.card(0, "0x10de", "0x2206", "nvidia", true);
    machine.write("/proc/driver/nvidia/version",
                  "NVRM version: NVIDIA UNIX x86_64 Kernel Module  535.104.05  Sat Aug 19 01:15:15 UTC 2023\n"
                  "GCC version:  gcc version 12.2.0 (Debian 12.2.0-14)\n");
    machine.nvml = ovNvmlAnswer{"535.104.12", 2};
    ovHardwareAnswers a = probe();
    EXPECT_EQ(a.vendorId, 0x10de);
    EXPECT_EQ(a.deviceId, 0x2206);
    EXPECT_EQ(a.driverModule, "nvidia");
    EXPECT_EQ(a.nvidiaDriversVersion, "535.104.12") << "the library's answer comes first";
    EXPECT_EQ(a.nvidiaGpuCount, 2);
    EXPECT_EQ(a.driversDate, "Sat Aug 19 01:15:15 UTC 2023");
    EXPECT_EQ(a.displayDeviceString, "GL Renderer");
    EXPECT_TRUE(a.driversInstalled);
    EXPECT_EQ(a.driversVersion, "4.6.0 Driver 1.2");
}

TEST_F(HardwareProbe, NvidiaWithoutItsLibraryReadsTheKernelModule)
{
    machine.card(1, "0x10de", "0x1b80", "nvidia", true);
    machine.write("/proc/driver/nvidia/version",
                  "NVRM version: NVIDIA UNIX Open Kernel Module for x86_64  535.86.05  Release Build  "
                  "(dvs-builder@U16-I3-B03-4-3)  Tue Aug  1 00:16:44 UTC 2023\n");
    machine.write("/proc/driver/nvidia/gpus/0000:01:00.0/information", "Model: x\n");
    machine.write("/proc/driver/nvidia/gpus/0000:02:00.0/information", "Model: x\n");
    ovHardwareAnswers a = probe();
    EXPECT_EQ(a.nvidiaDriversVersion, "535.86.05");
    EXPECT_EQ(a.driversDate, "Tue Aug  1 00:16:44 UTC 2023");
    EXPECT_EQ(a.nvidiaGpuCount, 2);

    // nouveau: no NVIDIA texts at all, the generic driver text remains.
    fs::remove_all(root + "/proc");
    a = probe();
    EXPECT_EQ(a.nvidiaDriversVersion, "");
    EXPECT_EQ(a.nvidiaGpuCount, 0);
    EXPECT_EQ(a.driversDate, "");
}

TEST_F(HardwareProbe, AmdHasNoCatalystButItsDriverVersionAndDrmDevices)
{
    machine.card(0, "0x1002", "0x73bf", "amdgpu", true);
    machine.card(1, "0x1002", "0x73bf", "amdgpu", false);
    machine.card(2, "0x8086", "0x4680", "i915", false);
    ovHardwareAnswers a = probe();
    EXPECT_EQ(a.vendorId, 0x1002);
    EXPECT_EQ(a.amdCatalystVersion, "0");
    EXPECT_EQ(a.amdCatalystRelease, "4.6.0 Driver 1.2");
    EXPECT_EQ(a.amdGpuCount, 2);
    EXPECT_EQ(a.nvidiaDriversVersion, "");
}

TEST_F(HardwareProbe, TheBootDisplayIsTheDisplayDeviceAndTheContextSpeaksFirst)
{
    machine.card(0, "0x8086", "0x4680", "i915", false);
    machine.card(1, "0x10de", "0x2206", "nvidia", true);
    EXPECT_EQ(probe().vendorId, 0x10de);

    // The context named its renderer: that one counts, even as "no PCI
    // device" (software rendering on a machine with a graphics card).
    ovHardwareAnswers software = glAnswers();
    software.contextIdsKnown = true;
    ovHardwareAnswers a = probe(software);
    EXPECT_EQ(a.vendorId, -1);
    EXPECT_EQ(a.deviceId, -1);

    // Without any boot display mark, the first card with ids.
    fs::remove(root + "/sys/class/drm/card1/device/boot_vga");
    EXPECT_EQ(probe().vendorId, 0x8086);
    // And with no DRM at all, nothing is known.
    fs::remove_all(root + "/sys");
    EXPECT_EQ(probe().vendorId, -1);
}

// NVIDIA's own GL tells no PCI ids: on a machine whose display runs on
// Intel's integrated GPU, the renderer's card is the one the nvidia driver
// drives, and the sensors get that very card.
TEST_F(HardwareProbe, HybridMachineDescribesTheRenderersCardNotTheBootDisplay)
{
    testsupport::FakeSysfs sysfs(root + "/sys");
    sysfs.gpu(0, {testsupport::FakeGpuDriver::I915, "0000:00:02.0", true});
    sysfs.gpu(1, {testsupport::FakeGpuDriver::Nvidia, "0000:01:00.0", false});
    machine.nvml = ovNvmlAnswer{"535.104.12", 1};
    ovHardwareAnswers nvidia = glAnswers();
    nvidia.glVendor = "NVIDIA Corporation";
    nvidia.glRenderer = "NVIDIA GeForce RTX 3080/PCIe/SSE2";
    ovHardwareAnswers a = probe(nvidia);
    EXPECT_EQ(a.vendorId, 0x10de);
    EXPECT_EQ(a.driverModule, "nvidia");
    EXPECT_EQ(a.nvidiaDriversVersion, "535.104.12");
    ASSERT_NE(a.gpu.card(), nullptr);
    EXPECT_EQ(a.gpu.card()->pciBusId, "0000:01:00.0");

    // Mesa's software renderer on the same machine: the boot display.
    EXPECT_EQ(probe().driverModule, "i915");
}

TEST_F(HardwareProbe, TheAdapterListNamesKnownDevices)
{
    machine.card(0, "0x10de", "0x2206", "nvidia", true);
    machine.write("/usr/share/misc/pci.ids", "# comment\n"
                                              "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                                              "\t2206  Not this one\n"
                                              "10de  NVIDIA Corporation\n"
                                              "\t1b80  GP104 [GeForce GTX 1080]\n"
                                              "\t\t1043 8591  A subsystem\n"
                                              "\t2206  GA102 [GeForce RTX 3080]\n"
                                              "C 03  Display controller\n");
    ovHardwareAnswers a = probe();
    EXPECT_EQ(a.adapterIndex, 2);
    EXPECT_EQ(a.adapterName, "GA102 [GeForce RTX 3080]");

    machine.card(1, "0x10de", "0x9999", "nvidia", false);
    fs::remove(root + "/sys/class/drm/card0/device/boot_vga");
    fs::remove_all(root + "/sys/class/drm/card0");
    machine.write("/sys/class/drm/card1/device/boot_vga", "1\n");
    a = probe();
    EXPECT_EQ(a.deviceId, 0x9999);
    EXPECT_EQ(a.adapterIndex, -1);
    EXPECT_EQ(a.adapterName, "");
}

TEST_F(HardwareProbe, ProcessorMemoryAndSystem)
{
    machine.write("/proc/cpuinfo", "processor\t: 0\ncpu family\t: 6\nmodel name\t: Intel(R) Core(TM) i7-4770 CPU @ "
                                   "3.40GHz \ncpu MHz\t\t: 799.703\n\nprocessor\t: 1\nmodel name\t: other\n");
    machine.write("/etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    ovHardwareAnswers a = probe();
    EXPECT_EQ(a.cpuName, "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz");
    EXPECT_EQ(a.cpuSpeedMHz, 800) << "the clock the kernel saw, rounded";
    EXPECT_EQ(a.physicalMemory, 17179869184ull);
    EXPECT_EQ(a.osName, "Debian GNU/Linux 12 (bookworm)");

    // cpufreq's nominal clock (kHz) wins over the momentary one.
    machine.write("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3900000\n");
    EXPECT_EQ(probe().cpuSpeedMHz, 3900);
    machine.write("/sys/devices/system/cpu/cpu0/cpufreq/base_frequency", "3400000\n");
    EXPECT_EQ(probe().cpuSpeedMHz, 3400);

    // An ARM board names its hardware; os-release unquoted and escaped.
    machine.write("/proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 108.00\nHardware\t: BCM2835\n");
    machine.write("/etc/os-release", "PRETTY_NAME=Raspbian\\ 12\n");
    a = probe();
    EXPECT_EQ(a.cpuName, "BCM2835");
    EXPECT_EQ(a.osName, "Raspbian 12");

    // Nothing to read: empty answers, and the kernel names the system.
    fs::remove_all(root + "/proc");
    fs::remove_all(root + "/etc");
    fs::remove_all(root + "/sys");
    machine.memory = 0;
    a = probe();
    EXPECT_EQ(a.cpuName, "");
    EXPECT_EQ(a.cpuSpeedMHz, 0);
    EXPECT_EQ(a.physicalMemory, 0u);
    EXPECT_EQ(a.osName, "Linux 6.1.0-test");
}

TEST_F(HardwareProbe, NoOpenGLMeansNoDriversInstalled)
{
    ovHardwareAnswers a = probe(ovHardwareAnswers{});
    EXPECT_FALSE(a.driversInstalled);
    EXPECT_EQ(a.displayDeviceString, "");
    EXPECT_EQ(a.driversVersion, "");
}

namespace {

// What another program on this machine prints, up to the end of its first line.
std::string firstLineOf(const std::string& program, std::vector<std::string> arguments)
{
    testsupport::ChildOptions options;
    options.arguments = std::move(arguments);
    options.environment["LC_ALL"] = "C";
    options.timeLimit = std::chrono::seconds(10);
    const std::string out = testsupport::runChild(program, options).out;
    return out.substr(0, out.find('\n'));
}

} // namespace

// The probe's answers about this machine against other programs' own:
// getconf for the memory, lscpu for the processor's name.
TEST(HardwareProbeOfThisMachine, AnswersWhatTheSystemSays)
{
    ovLinuxSystemSources system;
    ovHardwareAnswers a;
    probeSystem(a, system);

    const uint64_t pages = std::stoull(firstLineOf("/usr/bin/getconf", {"_PHYS_PAGES"}));
    const uint64_t pageSize = std::stoull(firstLineOf("/usr/bin/getconf", {"PAGESIZE"}));
    EXPECT_EQ(a.physicalMemory, pages * pageSize);

    testsupport::ChildOptions lscpu;
    lscpu.environment["LC_ALL"] = "C";
    lscpu.timeLimit = std::chrono::seconds(10);
    const std::string described = testsupport::runChild("/usr/bin/lscpu", lscpu).out;
    const size_t model = described.find("\nModel name:");
    if (model != std::string::npos) { // processors that name no model leave the line out
        const size_t from = described.find_first_not_of(' ', model + 12);
        EXPECT_EQ(a.cpuName, described.substr(from, described.find('\n', from) - from));
    }
    EXPECT_GT(a.cpuSpeedMHz, 0);
    EXPECT_FALSE(a.osName.empty());
}

// Without a root of its own the running system's sources read sysfs where
// TUFTRUN_SYSFS_ROOT says, and everything else where it is.
TEST(HardwareProbeOfThisMachine, ReadsSysfsBelowTheConfiguredRoot)
{
    const std::string root = testsupport::makeTempDir("sysfs");
    testsupport::FakeSysfs sysfs(root);
    sysfs.card(0, "0x1002", "0x73bf", true, "amdgpu");
    sysfs.write("devices/system/cpu/cpu0/cpufreq/base_frequency", "1234000\n");
    setenv("TUFTRUN_SYSFS_ROOT", root.c_str(), 1);

    ovLinuxSystemSources system;
    ovHardwareAnswers a = glAnswers();
    probeSystem(a, system);
    unsetenv("TUFTRUN_SYSFS_ROOT");
    fs::remove_all(root);

    EXPECT_EQ(a.vendorId, 0x1002);
    EXPECT_EQ(a.deviceId, 0x73bf);
    EXPECT_EQ(a.driverModule, "amdgpu");
    EXPECT_EQ(a.amdGpuCount, 1);
    EXPECT_EQ(a.cpuSpeedMHz, 1234);
    // /proc and /etc are still the running system's.
    EXPECT_FALSE(a.osName.empty());
}

// The running system's sources load NVML through the one shared loader: the
// stand-in, found first on the library path of a child process.
TEST(HardwareProbeOfThisMachine, NvidiaLibraryThroughTheSharedLoader)
{
    if (std::getenv("TUFTRUN_TEST_NVML_CHILD")) {
        ovLinuxSystemSources system;
        const auto answer = system.queryNvml();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->driverVersion, "550.54.14");
        EXPECT_EQ(answer->gpuCount, 2);
        return;
    }
    testsupport::ChildOptions options;
    options.arguments = {"--gtest_filter=HardwareProbeOfThisMachine.NvidiaLibraryThroughTheSharedLoader"};
    options.environment = {{"TUFTRUN_TEST_NVML_CHILD", "1"},
                           {"LD_LIBRARY_PATH", FAKE_NVML_DIR},
                           {"FAKE_NVML_DRIVER", "550.54.14"},
                           {"FAKE_NVML_GPUS", "00000000:01:00.0,00000000:02:00.0"}};
    options.unsetEnvironment = {"FAKE_NVML_INIT_FAILS"};
    options.timeLimit = std::chrono::seconds(30);
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const testsupport::ChildResult child = testsupport::runChild(self, options);
    EXPECT_EQ(child.exitStatus, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test."), std::string::npos) << child.out;
}
