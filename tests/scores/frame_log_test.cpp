/*
 * Tests FrameLog, which writes a CSV of one row per shown frame: a machine line, its column names,
 * a second column line, then rows with fps, frame time, sensor columns and elapsed time. The file
 * appears at its path only after finish, and rowsWritten plus rowsDropped account for every frame
 * handed in. A short queue can drop rows rather than make the caller wait.
 */
#include "scores/frame_log.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

struct FrameLogFixture : testing::Test {
    std::string dir = testsupport::makeTempDir("frame-log");
    std::string path = dir + "/frames.csv";
    // These are seven fields, one per name in the first line; the comma inside the CPU field is
    // written as a space, giving two spaces in the second line.
    FrameLogHeader header{"Debian GNU/Linux 12", "AMD EPYC, 2 cores", "llvmpipe", "7936 Mb", "Linux 6.1",
                          "4.5 Mesa", "performance"};
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::vector<std::string> lines()
    {
        std::istringstream text(testsupport::readFile(path));
        std::vector<std::string> all;
        for (std::string line; std::getline(text, line);)
            all.push_back(line);
        return all;
    }
};

TEST_F(FrameLogFixture, MachineLineColumnsAndOneRowPerFrame)
{
    std::string error;
    std::unique_ptr<FrameLog> log = FrameLog::open(path, header, error);
    ASSERT_TRUE(log) << error;
    EXPECT_FALSE(std::filesystem::exists(path)) << "renamed into place only when complete";
    // The arguments are the frame time and the elapsed time in nanoseconds, then the GPU
    // temperature; 16,666,667 ns gives 60.000 fps and 16.666667 ms.
    log->frameShown(16'666'667, 16'666'667, 0.0f);
    log->frameShown(20'000'000, 36'666'667, 61.6f);
    log->frameShown(0, 36'666'667, 0.0f);
    ASSERT_TRUE(log->finish(error)) << error;
    EXPECT_EQ(log->rowsWritten(), 3u);

    const std::vector<std::string> all = lines();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0], "os,cpu,gpu,ram,kernel,driver,cpuscheduler");
    EXPECT_EQ(all[1], "Debian GNU/Linux 12,AMD EPYC  2 cores,llvmpipe,7936 Mb,Linux 6.1,4.5 Mesa,performance");
    EXPECT_EQ(all[2], "fps,frametime,cpu_load,gpu_load,cpu_temp,gpu_temp,gpu_core_clock,gpu_mem_clock,"
                      "gpu_vram_used,gpu_power,ram_used,swap_used,process_rss,elapsed");
    EXPECT_EQ(all[3], "60.000,16.666667,0,0,0,0,0,0,0,0,0,0,0,16666667");
    // A 20 ms frame gives 50.000 fps, and the temperature 61.6 is rounded to 62 in the gpu_temp
    // column.
    EXPECT_EQ(all[4], "50.000,20.000000,0,0,0,62,0,0,0,0,0,0,0,36666667");
    // A zero frame time is written as 0.000 fps and 0.000000 ms; the elapsed column repeats the
    // previous 36666667.
    EXPECT_EQ(all[5], "0.000,0.000000,0,0,0,0,0,0,0,0,0,0,0,36666667");
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "frames.csv") << "no temporary file left";
}

// The sensor values go to the GPU columns the common tools read: load,
// temperature, core and memory clock, power in whole watts; what the card
// does not tell stays 0.
TEST_F(FrameLogFixture, SensorValuesInTheirColumns)
{
    std::string error;
    std::unique_ptr<FrameLog> log = FrameLog::open(path, header, error);
    ASSERT_TRUE(log) << error;
    GpuReadings gpu;
    gpu.gpu_load_pct = 97;
    gpu.gpu_clock_mhz = 1845;
    gpu.mem_clock_mhz = 1000;
    gpu.power_w = 212.6f;
    log->frameShown(10'000'000, 10'000'000, 71.0f, gpu);
    GpuReadings clockOnly;
    clockOnly.gpu_clock_mhz = 1300;
    log->frameShown(10'000'000, 20'000'000, 0.0f, clockOnly);
    ASSERT_TRUE(log->finish(error)) << error;
    const std::vector<std::string> all = lines();
    ASSERT_EQ(all.size(), 5u);
    // Power of 212.6 W is rounded to 213. The CPU columns and the fields the readings leave unset
    // are 0.
    EXPECT_EQ(all[3], "100.000,10.000000,0,97,0,71,1845,1000,0,213,0,0,0,10000000");
    EXPECT_EQ(all[4], "100.000,10.000000,0,0,0,0,1300,0,0,0,0,0,0,20000000");
}

// A queue far smaller than the burst: the rendering thread never waits, and
// every row is either written or counted as lost.
TEST_F(FrameLogFixture, AFullQueueLosesRowsButCountsThem)
{
    std::string error;
    // The fourth argument sets the queue length. Here it holds 4 rows against 100000 frames sent
    // without a pause.
    std::unique_ptr<FrameLog> log = FrameLog::open(path, header, error, 4);
    ASSERT_TRUE(log) << error;
    for (uint64_t i = 1; i <= 100000; ++i)
        log->frameShown(1000, i * 1000, 0.0f);
    ASSERT_TRUE(log->finish(error)) << error;
    EXPECT_EQ(log->rowsWritten() + log->rowsDropped(), 100000u);
    // The file has three header lines plus only the rows that were written; dropped rows leave no
    // line.
    EXPECT_EQ(lines().size(), 3 + log->rowsWritten());
}

TEST_F(FrameLogFixture, UncreatableFileIsRefusedWithItsReason)
{
    std::string error;
    EXPECT_FALSE(FrameLog::open(dir + "/missing/frames.csv", header, error));
    // The reason comes from the system's error text for a missing directory.
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

} // namespace
