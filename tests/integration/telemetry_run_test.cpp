// The real program on a machine whose display card is an NVIDIA one, read
// through the stand-in NVML found on the library path: the sensors' values
// reach the results record, the frame log and the temperature log.
#include "tests/support/child_process.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/results_schema.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

using namespace std::chrono_literals;
using nlohmann::json;

TEST(TelemetryRun, NvidiaValuesReachTheRecordTheFrameLogAndTheTemperatureLog)
{
    testsupport::XvfbServer x(160, 120);
    ASSERT_TRUE(x.running());
    const std::string dir = testsupport::makeTempDir("tuftrun-telemetry");
    testsupport::FakeSysfs sysfs(dir + "/sys");
    sysfs.gpu(0, {testsupport::FakeGpuDriver::Nvidia, "0000:01:00.0", true});
    const std::string record = dir + "/out.json", frameLog = dir + "/frames.csv";
    const testsupport::ChildResult run = testsupport::runTuftrun(
        x.display(),
        {"/nogui", "/unattended", "/width=64", "/height=48", "/max_time=4000", "/results=" + record,
         "/frame_log=" + frameLog},
        dir,
        {{"TUFTRUN_SYSFS_ROOT", sysfs.root()},
         {"LD_LIBRARY_PATH", FAKE_NVML_DIR},
         {"FAKE_NVML_GPUS", "00000000:02:00.0,00000000:01:00.0"}, // the card is NVML's second device
         {"FAKE_NVML_TEMPERATURE_1", "71"},
         {"FAKE_NVML_POWER_1", "212400"},
         {"FAKE_NVML_GRAPHICS_CLOCK_1", "1845"},
         {"FAKE_NVML_MEMORY_CLOCK_1", "9501"},
         {"FAKE_NVML_UTILIZATION_1", "97,40"},
         {"FAKE_NVML_THROTTLE_1", "4"}},
        120s);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;

    ASSERT_EQ(testsupport::resultsSchemaProblems(record), "");
    const json r = json::parse(testsupport::readFile(record));
    // At least one whole second, however loaded the machine (a frame can
    // take most of a second here).
    ASSERT_GE(r["series"].size(), 1u);
    for (const json& second : r["series"]) {
        EXPECT_EQ(second["gpu_temperature_c"], 71.0);
        EXPECT_EQ(second["power_w"], 212.4);
        EXPECT_EQ(second["gpu_clock_mhz"], 1845);
        EXPECT_EQ(second["mem_clock_mhz"], 9501);
        EXPECT_EQ(second["gpu_load_pct"], 97);
        EXPECT_EQ(second["fan_pct"], nullptr);
        EXPECT_EQ(second["throttle"], json::array({"sw_power_cap"}));
    }
    EXPECT_EQ(r["gpu_sensors"]["max_temperature_c"], 71.0);
    EXPECT_EQ(r["gpu_sensors"]["power_w"]["max"], 212.4);
    EXPECT_GT(r["gpu_sensors"]["throttled_s"]["sw_power_cap"].get<double>(), 0.5);

    // The last row comes after the first second: the GPU columns are filled.
    std::istringstream rows(testsupport::readFile(frameLog));
    std::string line, last;
    while (std::getline(rows, line))
        last = line;
    std::vector<std::string> cells;
    std::istringstream cellText(last);
    for (std::string cell; std::getline(cellText, cell, ',');)
        cells.push_back(cell);
    ASSERT_EQ(cells.size(), 14u) << last;
    EXPECT_EQ(cells[3], "97") << "gpu_load";
    EXPECT_EQ(cells[5], "71") << "gpu_temp";
    EXPECT_EQ(cells[6], "1845") << "gpu_core_clock";
    EXPECT_EQ(cells[7], "9501") << "gpu_mem_clock";
    EXPECT_EQ(cells[9], "212") << "gpu_power";

    // The temperature log reads the same samples from the start of the run.
    EXPECT_NE(testsupport::readFile(dir + "/gpu-temperature.xml").find("<temperature celcius=\"71.00\""),
              std::string::npos);
    std::filesystem::remove_all(dir);
}
