/*
 * Tests how openGpuSensor picks a temperature source for a GPU identity. For nvidiaGpu it tries
 * the driver library first, then the control panel, then the card's hwmon file. Other identities
 * read hwmon under a FakeSysfs tree. The driver library is the shared library at fakeNvml, loaded
 * through dlopen and steered by FAKE_NVML_* environment variables, which the fixture's SetUp
 * clears. The control panel is a ScriptedSource with a fixed value. Most cases build their own
 * tree and sources, open a sensor and check readCelsius, some again after the files or variables
 * change.
 */
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"
#include "tests/support/fake_sysfs.h"
#include "thermal/gpu_sensor_selection.h"
#include "thermal/nvctrl_sensor.h"
#include "thermal/nvml_sensor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <optional>

using namespace thermal;
using testsupport::FakeSysfs;

namespace {

// Full path of the test library in FAKE_NVML_DIR. Opening it by path skips the loader's search by
// name, which only the child-process test uses.
const std::string fakeNvml = std::string(FAKE_NVML_DIR) + "/libnvidia-ml.so.1";

// Sensor that returns the same celsius on every read; it plays the control-panel source.
class ScriptedSource final : public GpuSensor {
public:
    explicit ScriptedSource(float celsius) : celsius_(celsius) {}
    float readCelsius() override { return celsius_; }

private:
    float celsius_;
};

// The management library is the stand-in, loaded through the real dlopen by
// its path; the control panel, which needs the NVIDIA X driver, is scripted.
class TestNvidiaSources final : public NvidiaSources {
public:
    // With driverLibrary false, openDriverSource returns null without loading anything. With an
    // empty controlPanel, openControlPanelSource returns null. So each source can be absent on its
    // own.
    TestNvidiaSources(bool driverLibrary, std::optional<float> controlPanel)
        : driverLibrary_(driverLibrary), controlPanel_(controlPanel)
    {
    }
    std::unique_ptr<GpuSensor> openDriverSource(const platform::DrmCard* card) override
    {
        // The card that openGpuSensor hands in is passed on to NvmlSensor::open. What the library
        // then does, start or fail and which value it reads, follows the FAKE_NVML_* variables the
        // test has set.
        return driverLibrary_ ? NvmlSensor::open(fakeNvml.c_str(), card) : nullptr;
    }
    std::unique_ptr<GpuSensor> openControlPanelSource() override
    {
        return controlPanel_ ? std::make_unique<ScriptedSource>(*controlPanel_) : nullptr;
    }

private:
    bool driverLibrary_;
    std::optional<float> controlPanel_;
};

// Null unsets the variable so a case can model a missing value. The overwrite flag 1 replaces
// whatever an earlier case left.
void setOrUnset(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

class GpuSensorTest : public testing::Test {
protected:
    // The process environment outlives each test, so a leftover FAKE_NVML_INIT_FAILS from an
    // earlier test would make every later open of the library fail.
    void SetUp() override
    {
        unsetenv("FAKE_NVML_TEMPERATURE");
        unsetenv("FAKE_NVML_INIT_FAILS");
    }
    // Tree for the single-layout tests; the table-driven tests build a fresh FakeSysfs per case
    // instead.
    FakeSysfs sysfs;
};

// Ids compared with those that FakeSysfs::card writes; nvidiaGpu is the identity that brings the
// NVIDIA sources into play.
constexpr GpuIdentity nvidiaGpu{0x10de, 0x2206};
constexpr GpuIdentity amdGpu{0x1002, 0x73bf};

} // namespace

TEST_F(GpuSensorTest, NvidiaReadsTheDriverLibraryFirstThenTheControlPanel)
{
    struct Case {
        const char* name;
        bool driverLibrary;             // the management library is there
        const char* driverTemperature;  // what it reads; null: the reading fails
        // False sets FAKE_NVML_INIT_FAILS, so the library loads but its start fails and no driver
        // source opens.
        bool driverStarts;
        std::optional<float> controlPanel; // none: no NV-CONTROL
        const char* hwmon;              // the card's hwmon temperature; null: none
        // 0 means no source gave a reading; the sensor is still returned, not null.
        float expected;
    };
    // Preference traced through the rows: a driver reading of 65 wins over a control panel of 50.
    // A driver reading of 0 counts as none and falls back to the control panel's 48, while a
    // control panel's 0 or -5 is returned as it is. Hwmon counts only when neither NVIDIA source
    // opens, so a driver at 0 with no control panel gives 0 even with hwmon at 51000.
    const Case cases[] = {
        {"driver library first", true, "65", true, 50.0f, nullptr, 65.0f},
        {"driver library at 0: control panel", true, "0", true, 48.0f, nullptr, 48.0f},
        {"both at 0", true, "0", true, 0.0f, nullptr, 0.0f},
        {"negative control-panel value kept", true, "0", true, -5.0f, nullptr, -5.0f},
        {"driver reading fails: control panel", true, nullptr, true, 44.0f, nullptr, 44.0f},
        {"driver library does not start: control panel", true, "65", false, 39.0f, nullptr, 39.0f},
        {"no driver library: control panel", false, nullptr, true, 41.0f, nullptr, 41.0f},
        {"driver source wins over hwmon", true, "70", true, std::nullopt, "51000\n", 70.0f},
        {"driver at 0, no control panel: 0, not hwmon", true, "0", true, std::nullopt, "51000\n", 0.0f},
        {"neither source (nouveau): the card's hwmon", false, nullptr, true, std::nullopt, "51000\n", 51.0f},
        {"neither source nor hwmon", false, nullptr, true, std::nullopt, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSysfs tree;
        // The last argument marks card 0 as the boot display, as the selection cases further down
        // rely on.
        tree.card(0, "0x10de", "0x2206", true);
        // Hwmon holds millidegrees, so 51000 reads as 51.0.
        if (c.hwmon)
            tree.temperature(0, 0, c.hwmon);
        // Both variables are set or unset in every case, so nothing from an earlier row leaks into
        // the next.
        setOrUnset("FAKE_NVML_TEMPERATURE", c.driverTemperature);
        setOrUnset("FAKE_NVML_INIT_FAILS", c.driverStarts ? nullptr : "1");
        TestNvidiaSources sources(c.driverLibrary, c.controlPanel);
        auto sensor = openGpuSensor(nvidiaGpu, sources);
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->readCelsius(), c.expected);
    }
}

TEST_F(GpuSensorTest, NvidiaAsksTheDriverAgainOnEveryReading)
{
    sysfs.card(0, "0x10de", "0x2206", true);
    setenv("FAKE_NVML_TEMPERATURE", "60", 1);
    TestNvidiaSources sources(true, 30.0f);
    auto sensor = openGpuSensor(nvidiaGpu, sources);
    EXPECT_EQ(sensor->readCelsius(), 60.0f);
    setenv("FAKE_NVML_TEMPERATURE", "61", 1);
    EXPECT_EQ(sensor->readCelsius(), 61.0f);
    // The driver reading 0 on a later read makes the same sensor answer with the control panel's
    // 30. The fallback is decided per reading, not once at open.
    setenv("FAKE_NVML_TEMPERATURE", "0", 1);
    EXPECT_EQ(sensor->readCelsius(), 30.0f);
}

TEST_F(GpuSensorTest, DriverLibraryIsShutDownAndReleasedWithItsSensor)
{
    // Our own reference keeps the stand-in loaded, so its count outlives the sensor.
    void* library = dlopen(fakeNvml.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // Counter exported by the test library, reached through the test's own handle. It is 1 while a
    // started session is open and returns to 0 after shutdown.
    auto startedCount = reinterpret_cast<int (*)()>(dlsym(library, "fakeNvmlStartedCount"));
    ASSERT_NE(startedCount, nullptr);
    setenv("FAKE_NVML_TEMPERATURE", "55", 1);
    {
        // Opened without a card, so no bus matching takes part.
        auto sensor = NvmlSensor::open(fakeNvml.c_str());
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(startedCount(), 1);
        EXPECT_EQ(sensor->readCelsius(), 55.0f);
    }
    // The sensor was destroyed at the end of the scope; the count back at 0 shows its destructor
    // shut the library down.
    EXPECT_EQ(startedCount(), 0);
    // A library that starts but cannot be used is shut down as well.
    setenv("FAKE_NVML_INIT_FAILS", "1", 1);
    EXPECT_EQ(NvmlSensor::open(fakeNvml.c_str()), nullptr);
    // Even on the failing start, the count must end at 0 after open returns null.
    EXPECT_EQ(startedCount(), 0);
    // Drops the test's own reference taken above.
    dlclose(library);

    // No such library, or one without the entry points: no source.
    EXPECT_EQ(NvmlSensor::open("/nonexistent/libnvidia-ml.so.1"), nullptr);
    // This library loads but lacks the management entry points; open must still return null.
    EXPECT_EQ(NvmlSensor::open("libm.so.6"), nullptr);
}

// The real search by file name: the stand-in found first on the library path,
// from a child process that starts with that path (the loader reads it only
// at start-up), through the very sources the program uses.
TEST(GpuSensorByName, ManagementLibraryFoundThroughTheLibrarySearch)
{
    // Set only in the child. The same binary reruns just this test, with LD_LIBRARY_PATH already
    // pointing at FAKE_NVML_DIR, so the program's own sources must find the library by name and
    // read 72.
    if (std::getenv("TUFTRUN_TEST_NVML_CHILD")) {
        FakeSysfs sysfs;
        sysfs.card(0, "0x10de", "0x2206", true);
        auto sensor = openGpuSensor(nvidiaGpu);
        EXPECT_EQ(sensor->readCelsius(), 72.0f);
        return;
    }
    testsupport::ChildOptions options;
    // The filter runs only this test in the child, which is why exactly one passed test is
    // expected below.
    options.arguments = {"--gtest_filter=GpuSensorByName.ManagementLibraryFoundThroughTheLibrarySearch"};
    options.environment = {{"TUFTRUN_TEST_NVML_CHILD", "1"},
                           {"LD_LIBRARY_PATH", FAKE_NVML_DIR},
                           {"FAKE_NVML_TEMPERATURE", "72"}};
    // With no DISPLAY only the driver library can supply the 72, and the library starts whatever
    // the parent's environment holds.
    options.unsetEnvironment = {"DISPLAY", "FAKE_NVML_INIT_FAILS"};
    options.timeLimit = std::chrono::seconds(30);
    char self[4096] = {};
    // readlink does not terminate the string; the zeroed buffer and the size minus 1 keep a
    // terminating zero.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const testsupport::ChildResult child = testsupport::runChild(self, options);
    EXPECT_EQ(child.exitStatus, 0) << child.out << child.err;
    // Exit status 0 alone would also come from a child that ran no test; the PASSED line shows the
    // test really ran.
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test."), std::string::npos) << child.out;
}

TEST_F(GpuSensorTest, HwmonTemperaturesOfAmdAndOtherMakers)
{
    struct Case {
        const char* name;
        const char* vendor;
        const char* device;
        std::function<void(FakeSysfs&)> hwmon;
        GpuIdentity gpu;
        float expected;
    };
    // Builds a layout step that writes the given text as card 0's hwmon0 temperature.
    auto reads = [](const char* text) { return [text](FakeSysfs& tree) { tree.temperature(0, 0, text); }; };
    auto none = [](FakeSysfs&) {};
    // Millidegrees are divided by 1000, so 45500 gives 45.5. A missing, non-numeric, empty or
    // unreadable file (a directory at the file's path) reads 0.
    const Case cases[] = {
        {"AMD thousandths", "0x1002", "0x73bf", reads("45500\n"), amdGpu, 45.5f},
        {"AMD without newline", "0x1002", "0x73bf", reads("61500"), amdGpu, 61.5f},
        {"AMD without hwmon", "0x1002", "0x73bf", none, amdGpu, 0.0f},
        {"AMD file that holds no number", "0x1002", "0x73bf", reads("N/A\n"), amdGpu, 0.0f},
        {"AMD empty file", "0x1002", "0x73bf", reads(""), amdGpu, 0.0f},
        {"AMD unreadable file", "0x1002", "0x73bf",
         [](FakeSysfs& tree) { std::filesystem::create_directories(tree.temperatureFile(0, 0)); }, amdGpu, 0.0f},
        {"other maker with hwmon", "0x8086", "0x56a0", reads("38000\n"), GpuIdentity{0x8086, 0x56a0}, 38.0f},
        {"other maker without hwmon", "0x8086", "0x56a0", none, GpuIdentity{0x8086, 0x56a0}, 0.0f},
        {"renderer ids unknown: the boot display's", "0x1002", "0x73bf", reads("47000\n"), GpuIdentity{}, 47.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSysfs tree;
        tree.card(0, c.vendor, c.device, true);
        c.hwmon(tree);
        // With no NVIDIA sources only hwmon can answer. With the ids unknown (GpuIdentity{}), the
        // boot display's card is read.
        TestNvidiaSources noNvidia(false, std::nullopt);
        auto sensor = openGpuSensor(c.gpu, noNvidia);
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->readCelsius(), c.expected);
    }
}

// Drivers number their hwmon temperatures differently; the card's own
// temperature is chosen by label, whatever its number.
TEST_F(GpuSensorTest, HwmonTemperatureChosenByLabel)
{
    struct Input {
        int number;
        const char* label; // null: no label file
        const char* millidegrees;
    };
    struct Case {
        const char* name;
        const char* vendor;
        std::vector<Input> inputs;
        float expected;
    };
    // Rows show the label order. For amdgpu, edge comes before junction and mem, and junction
    // comes before mem. For Intel, pkg is taken. Labels match ignoring case and surrounding
    // blanks. Without a wanted label, the lowest input number wins, compared as numbers, so temp2
    // beats temp5 and temp10, and vram's temp4 beats the unlabeled temp7.
    const Case cases[] = {
        {"amdgpu: edge, not junction or mem", "0x1002",
         {{3, "mem", "70000\n"}, {2, "junction", "60000\n"}, {1, "edge", "45000\n"}}, 45.0f},
        {"amdgpu without edge: junction", "0x1002", {{1, "mem", "70000\n"}, {2, "junction", "60000\n"}}, 60.0f},
        {"Intel xe: pkg, no temp1", "0x8086", {{3, "vram", "50000\n"}, {2, "pkg", "38000\n"}}, 38.0f},
        {"labels in capitals with blanks", "0x8086", {{3, "VRAM", "50000\n"}, {2, " Pkg ", "39000\n"}}, 39.0f},
        {"unlabeled: the lowest number, counted not spelled", "0x1002",
         {{10, nullptr, "30000\n"}, {5, nullptr, "55000\n"}, {2, nullptr, "41000\n"}}, 41.0f},
        {"no wanted label: the lowest number", "0x8086", {{4, "vram", "52000\n"}, {7, nullptr, "33000\n"}}, 52.0f},
        {"no temperature at all", "0x1002", {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSysfs tree;
        tree.card(0, c.vendor, "0x1234", true);
        // The name file, a non-temperature input and a temp1_crit limit share the hwmon directory;
        // none of them may be taken for the temperature.
        tree.write("class/drm/card0/device/hwmon/hwmon0/name", "gpu\n");
        tree.write("class/drm/card0/device/hwmon/hwmon0/in0_input", "900\n");
        tree.write("class/drm/card0/device/hwmon/hwmon0/temp1_crit", "100000\n");
        for (const Input& input : c.inputs)
            tree.temperature(0, 0, input.millidegrees, input.number, input.label);
        TestNvidiaSources noNvidia(false, std::nullopt);
        // Unknown ids, so card 0, the boot display, is the one read.
        auto sensor = openGpuSensor(GpuIdentity{}, noNvidia);
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->readCelsius(), c.expected);
    }
}

TEST_F(GpuSensorTest, NoDeviceReadsZero)
{
    TestNvidiaSources noNvidia(false, std::nullopt);
    // The fixture's tree has no card at all, and every identity, nvidiaGpu included, still gets a
    // sensor that reads 0.
    for (GpuIdentity gpu : {amdGpu, GpuIdentity{}, GpuIdentity{0x8086, 0x56a0}, nvidiaGpu}) {
        auto sensor = openGpuSensor(gpu, noNvidia);
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->readCelsius(), 0.0f);
    }
    // Without a DRM device the renderer's ids still say NVIDIA.
    setenv("FAKE_NVML_TEMPERATURE", "57", 1);
    TestNvidiaSources nvidia(true, std::nullopt);
    EXPECT_EQ(openGpuSensor(nvidiaGpu, nvidia)->readCelsius(), 57.0f);
}

TEST_F(GpuSensorTest, HwmonFileFoundOnceAndReadAgainOnEveryReading)
{
    sysfs.card(0, "0x1002", "0x73bf", true);
    sysfs.temperature(0, 0, "45500\n");
    TestNvidiaSources noNvidia(false, std::nullopt);
    auto sensor = openGpuSensor(amdGpu, noNvidia);
    EXPECT_EQ(sensor->readCelsius(), 45.5f);
    // The same file rewritten changes the next reading to 52.25, so the value is read from the
    // file each time, not kept.
    sysfs.temperature(0, 0, "52250\n");
    EXPECT_EQ(sensor->readCelsius(), 52.25f);
    // A card that appears later is not looked for again.
    sysfs.card(1, "0x1002", "0x73bf", false);
    sysfs.temperature(1, 0, "80000\n");
    std::filesystem::remove(sysfs.temperatureFile(0, 0));
    // With card 0's file gone, the reading is 0 rather than card 1's 80, because the path chosen
    // at open is kept.
    EXPECT_EQ(sensor->readCelsius(), 0.0f);
}

TEST_F(GpuSensorTest, ChoosesTheRenderersCardElseTheBootDisplay)
{
    struct Case {
        const char* name;
        std::function<void(FakeSysfs&)> layout;
        GpuIdentity gpu;
        float expected;
    };
    // Selection traced in the rows. A card with the renderer's ids wins over the boot display (66,
    // not 30). Otherwise the boot display is read (40, 35). With no boot display, the lowest card
    // number is taken, card2 before card10 (42). Among matching cards, the first with a
    // temperature wins (58). Hwmon directories go by number (hwmon2 before hwmon10, 50), but a
    // wanted label outranks that order (47). A card with unreadable ids is skipped even as the
    // boot display (44).
    const Case cases[] = {
        {"the card with the renderer's ids, not the boot display",
         [](FakeSysfs& t) {
             t.card(0, "0x8086", "0x4680", true);
             t.temperature(0, 0, "30000");
             t.card(1, "0x1002", "0x73bf", false);
             t.temperature(1, 0, "66000");
         },
         amdGpu, 66.0f},
        {"renderer ids unknown: the boot display",
         [](FakeSysfs& t) {
             t.card(0, "0x1002", "0x73bf", false);
             t.temperature(0, 0, "66000");
             t.card(1, "0x1002", "0x687f", true);
             t.temperature(1, 0, "40000");
         },
         GpuIdentity{}, 40.0f},
        {"renderer ids of no card: the boot display",
         [](FakeSysfs& t) {
             t.card(0, "0x1002", "0x73bf", false);
             t.temperature(0, 0, "66000");
             t.card(1, "0x8086", "0x4680", true);
             t.temperature(1, 0, "35000");
         },
         GpuIdentity{0x1002, 0x1111}, 35.0f},
        {"no boot display: the first card",
         [](FakeSysfs& t) {
             t.card(2, "0x1002", "0x73bf", false);
             t.temperature(2, 0, "42000");
             t.card(10, "0x1002", "0x687f", false);
             t.temperature(10, 0, "43000");
         },
         GpuIdentity{}, 42.0f},
        {"two cards alike: the first with a temperature",
         [](FakeSysfs& t) {
             t.card(0, "0x1002", "0x73bf", true);
             t.card(1, "0x1002", "0x73bf", false);
             t.temperature(1, 0, "58000");
         },
         amdGpu, 58.0f},
        {"hwmon directories in number order, the first with a temperature",
         [](FakeSysfs& t) {
             t.card(0, "0x1002", "0x73bf", true);
             t.write("class/drm/card0/device/hwmon/hwmon1/name", "amdgpu\n");
             t.temperature(0, 10, "70000");
             t.temperature(0, 2, "50000");
         },
         amdGpu, 50.0f},
        {"a label counts before the directory's number",
         [](FakeSysfs& t) {
             t.card(0, "0x1002", "0x73bf", true);
             t.temperature(0, 0, "30000");
             t.temperature(0, 1, "47000", 1, "edge");
         },
         amdGpu, 47.0f},
        {"a card without readable ids is skipped",
         [](FakeSysfs& t) {
             t.write("class/drm/card0/device/boot_vga", "1\n");
             t.temperature(0, 0, "90000");
             t.card(1, "0x1002", "0x73bf", false);
             t.temperature(1, 0, "44000");
         },
         GpuIdentity{}, 44.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSysfs tree;
        c.layout(tree);
        TestNvidiaSources noNvidia(false, std::nullopt);
        EXPECT_EQ(openGpuSensor(c.gpu, noNvidia)->readCelsius(), c.expected);
    }
}

TEST(NvctrlSensor, NoControlPanelWithoutAnNvidiaXServer)
{
    // Without DISPLAY there is no X server to ask, so open returns null.
    unsetenv("DISPLAY");
    EXPECT_EQ(NvctrlSensor::open(), nullptr);

    // Xvfb is a working X display without the NVIDIA driver, so open must still return null there.
    testsupport::XvfbServer server(64, 64);
    ASSERT_TRUE(server.running());
    setenv("DISPLAY", server.display().c_str(), 1);
    EXPECT_EQ(NvctrlSensor::open(), nullptr);
}
