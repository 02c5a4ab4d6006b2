/*
 * Tests writeResultsRecord, which turns settings, run statistics, the machine summary and the
 * FrameRecorder's frames and one-second windows into a JSON record, plus the one-line texts
 * frameTimeLine and cappedDurationNote. The fixture fills a fixed machine and settings, can feed
 * 1000 frames of known length, and writes and parses a record after checking it against the
 * results schema. Figures the run did not produce come out null or absent, not zero. Failed writes
 * leave no file behind.
 */
#include "scores/results_record.h"
#include "tests/support/child_process.h"
#include "tests/support/results_schema.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>

namespace {

using nlohmann::json;
// This is nanoseconds per millisecond; the frame times fed below are in nanoseconds.
constexpr int64_t ms = 1'000'000;

struct RecordFixture : testing::Test {
    RunSettings settings;
    RunStats stats;
    SystemSummary summary;
    FrameRecorder frames{4096};
    std::string dir = testsupport::makeTempDir("results-record");
    std::string path = dir + "/run.json";

    void SetUp() override
    {
        settings.setDefaults(2);
        settings.applyCommandLine();
        // The renderer text holds double quotes, so the record must escape them and give them back
        // unchanged.
        std::snprintf(summary.renderer, sizeof summary.renderer, "Test GPU \"X\"");
        std::snprintf(summary.drivers, sizeof summary.drivers, "4.5 (Compatibility Profile) Mesa 22.3.6 ()");
        std::snprintf(summary.cpu, sizeof summary.cpu, "Test CPU");
        std::snprintf(summary.system_memory, sizeof summary.system_memory, "7936 Mb");
        std::snprintf(summary.os, sizeof summary.os, "Debian GNU/Linux 12 (bookworm)");
        summary.cpu_mhz = 3000;
        summary.active_gpus = 1;
        summary.gpu_vendor_id = 0x1002;
        summary.msaa_samples = 4;
        // Asking for 8 samples against the 4 in effect makes the record's asked and in_effect
        // values differ.
        settings.msaa = 8;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // 990 frames of 10 ms, 9 of 50 ms and one of 100 ms: 10.45 s, with the
    // one-second windows the loop would close.
    void render1000Frames()
    {
        int64_t now = 0;
        frames.begin(now);
        uint32_t inWindow = 0;
        int64_t windowStart = 0;
        for (int i = 0; i < 1000; ++i) {
            // Frames 0 to 989 take 10 ms, 990 to 998 take 50 ms and 999 takes 100 ms: 9.9 + 0.45 +
            // 0.1 = 10.45 s.
            now += (i < 990 ? 10 : i < 999 ? 50 : 100) * ms;
            frames.frameShown(now);
            ++inWindow;
            // A window closes once a full second has passed since the last one. Ten windows close,
            // at 1.0, 2.0 and so on up to 10.0 s, where the 50 ms frames reach it, and the last
            // 0.45 s falls in no window.
            if (now - windowStart >= 1000 * ms) {
                // Windows in the first half pass 0.0, which the record writes as a null
                // temperature; later windows carry 64.5.
                frames.secondSampled(now, inWindow, i < 500 ? 0.0f : 64.5f);
                inWindow = 0;
                windowStart = now;
            }
        }
        // The counters are set by hand to match what was fed: 1000 frames in 10450 ms.
        stats.frames.store(1000);
        stats.elapsed_ms.store(10450);
    }

    json written(RunEnding ended)
    {
        std::string error;
        // Every record written through this helper must pass the schema before its JSON is
        // returned.
        EXPECT_TRUE(writeResultsRecord(path, {settings, stats, summary, frames, ended, {}, std::nullopt}, error)) << error;
        EXPECT_EQ(testsupport::resultsSchemaProblems(path), "");
        return json::parse(testsupport::readFile(path));
    }
};

TEST_F(RecordFixture, FinishedBenchmarkCarriesScoreFiguresAndMachine)
{
    render1000Frames();
    // The run is finished, so the score is final_frames, 998, and fps min is the final 20 rather
    // than the running 1.
    stats.final_frames.store(998);
    stats.fps_min.store(1); // the running figures, past the final copies
    stats.final_fps_min.store(20);
    stats.final_fps_max.store(100);
    stats.final_fps_avg.store(95);
    stats.finished.store(true);
    const json r = written(RunEnding::Limit);

    EXPECT_EQ(r["schema"], "tuftrun-results/1");
    EXPECT_EQ(r["program"]["version"], "1.6.0");
    EXPECT_EQ(r["run"]["mode"], "benchmarking");
    EXPECT_EQ(r["run"]["limit"], (json{{"kind", "time_ms"}, {"value", 60000}}));
    EXPECT_EQ(r["run"]["ended"], "limit");
    EXPECT_EQ(r["run"]["msaa"], (json{{"asked", 8}, {"in_effect", 4}}));
    EXPECT_EQ(r["run"]["timer_check"], (json{{"before", nullptr}, {"after", nullptr}}));
    EXPECT_EQ(r["score"], (json{{"value", 998}, {"unit", "ovMarks"}, {"frames", 1000}, {"duration_ms", 10450},
                                {"wall_ms", 10450.0}}));
    EXPECT_EQ(r["fps"]["min"], 20);
    EXPECT_EQ(r["fps"]["average"], 95);
    // 1000 frames over 10.45 s is 95.6938, written to three decimals as 95.694.
    EXPECT_DOUBLE_EQ(r["fps"]["frames_per_wall_second"].get<double>(), 95.694);
    // The mean is 10450 ms over 1000 frames. The ten slow frames lie above p99, so p99 stays 10
    // ms, p99.9 lands on a 50 ms frame and max is the 100 ms one.
    EXPECT_EQ(r["frame_time_ms"], (json{{"mean", 10.45}, {"p50", 10.0}, {"p90", 10.0}, {"p95", 10.0}, {"p99", 10.0},
                                        {"p99.9", 50.0}, {"max", 100.0}, {"exact", true}}));
    EXPECT_DOUBLE_EQ(r["lows_fps"]["1%"].get<double>(), 18.182); // 10 frames in 550 ms
    // The single slowest frame, 100 ms, gives 10 FPS.
    EXPECT_DOUBLE_EQ(r["lows_fps"]["0.1%"].get<double>(), 10.0);
    EXPECT_FALSE(r.contains("gpu_frame_time_ms")); // never measured, so not there
    EXPECT_EQ(r["machine"]["renderer"], "Test GPU \"X\"");
    EXPECT_EQ(r["machine"]["gpu_vendor_id"], 0x1002);
    EXPECT_EQ(r["machine"]["gpu_device_id"], nullptr);
    EXPECT_EQ(r["machine"]["memory_mb"], 7936);
    EXPECT_FALSE(r["machine"]["kernel"].get<std::string>().empty());
    // These are the ten windows traced in render1000Frames; the first holds 100 frames of 10 ms,
    // so 100 fps.
    ASSERT_EQ(r["series"].size(), 10u);
    EXPECT_EQ(r["series"][0], (json{{"t_s", 1.0}, {"frames", 100}, {"fps", 100.0}, {"gpu_temperature_c", nullptr}}));
    EXPECT_EQ(r["series"][9]["gpu_temperature_c"], 64.5);
}

// A frame-based score is the run's milliseconds; a Stability Test has no
// score and no limit; a contest run names its checks.
TEST_F(RecordFixture, ScoreAndLimitFollowTheKindOfRun)
{
    render1000Frames();
    settings.time_based = 0;
    settings.max_frames = 1000;
    settings.contest_mode = 1;
    settings.fullscreen_requested = 1;
    stats.pre_run_timer_check.store(timerCheckFailed);
    json r = written(RunEnding::User);
    // With time_based 0 the score is the elapsed 10450 ms, not a frame count.
    EXPECT_EQ(r["score"]["value"], 10450);
    EXPECT_EQ(r["score"]["unit"], "ms");
    EXPECT_EQ(r["run"]["limit"], (json{{"kind", "frames"}, {"value", 1000}}));
    // Only the check before the run was stored, so after stays null.
    EXPECT_EQ(r["run"]["timer_check"], (json{{"before", "failed"}, {"after", nullptr}}));
    // Not finished: the running figures.
    EXPECT_EQ(r["fps"]["min"], 10000);

    // Run mode 2 is recorded as stability, with no limit and a null score and unit.
    settings.run_mode = 2;
    settings.add_post_processing = true;
    r = written(RunEnding::Signal);
    EXPECT_EQ(r["run"]["mode"], "stability");
    EXPECT_EQ(r["run"]["ended"], "signal");
    EXPECT_EQ(r["run"]["limit"], (json{{"kind", "none"}, {"value", nullptr}}));
    EXPECT_TRUE(r["run"]["post_processing"].get<bool>());
    EXPECT_EQ(r["score"]["value"], nullptr);
    EXPECT_EQ(r["score"]["unit"], nullptr);
    EXPECT_EQ(r["run"]["timer_check"]["before"], nullptr);
}

// A run without a frame (no scene) still gets its record: figures absent,
// never made up.
TEST_F(RecordFixture, RunWithoutFramesHasNoFigures)
{
    // Nothing was rendered or stored in stats, so the figures are null and the series is empty.
    const json r = written(RunEnding::Error);
    EXPECT_EQ(r["run"]["ended"], "error");
    EXPECT_EQ(r["frame_time_ms"], nullptr);
    EXPECT_EQ(r["lows_fps"], nullptr);
    EXPECT_EQ(r["fps"], (json{{"min", nullptr}, {"max", nullptr}, {"average", nullptr},
                              {"frames_per_wall_second", nullptr}}));
    EXPECT_TRUE(r["series"].empty());
}

// The schema check itself finds a record that breaks the format.
// Each second carries the sensors' newest reading; the summary takes the
// hottest temperature, average and highest power, lowest and average clock,
// and the seconds each throttle reason held, over the windows that knew them.
TEST_F(RecordFixture, SensorValuesInTheSeriesAndTheirSummary)
{
    GpuReadings first;
    first.power_w = 200.0f;
    first.gpu_clock_mhz = 1800;
    first.gpu_load_pct = 97;
    first.fan_rpm = 1600;
    first.throttle = uint64_t(ThrottleReason::SoftwarePowerCap);
    GpuReadings second;
    second.power_w = 220.0f;
    second.gpu_clock_mhz = 1500;
    second.mem_clock_mhz = 9501;
    second.fan_pct = 40;
    second.throttle = uint64_t(ThrottleReason::SoftwarePowerCap) | uint64_t(ThrottleReason::SoftwareThermalSlowdown);
    frames.begin(0);
    frames.frameShown(1000 * ms);
    frames.secondSampled(1000 * ms, 1, 70.0f, first);
    frames.frameShown(2000 * ms);
    frames.secondSampled(2000 * ms, 1, 72.5f, second);
    frames.frameShown(2500 * ms);
    // An empty GpuReadings leaves this window with time, frames, fps and a null temperature only;
    // its fps of 2.0 is one frame in half a second.
    frames.secondSampled(2500 * ms, 1, 0.0f, GpuReadings{}); // the card went away
    stats.frames.store(3);

    const json r = written(RunEnding::User);
    const json& s = r["series"];
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0]["power_w"], 200.0);
    EXPECT_EQ(s[0]["gpu_clock_mhz"], 1800);
    EXPECT_EQ(s[0]["gpu_load_pct"], 97);
    EXPECT_EQ(s[0]["fan_rpm"], 1600);
    EXPECT_EQ(s[0]["mem_clock_mhz"], nullptr);
    EXPECT_EQ(s[0]["throttle"], json::array({"sw_power_cap"}));
    EXPECT_EQ(s[1]["mem_clock_mhz"], 9501);
    EXPECT_EQ(s[1]["fan_pct"], 40);
    EXPECT_EQ(s[1]["throttle"], json::array({"sw_power_cap", "sw_thermal_slowdown"}));
    EXPECT_EQ(s[2], (json{{"t_s", 2.5}, {"frames", 1}, {"fps", 2.0}, {"gpu_temperature_c", nullptr}}))
        << "a second that knew no sensor has the temperature alone";

    // The summaries count only the two windows with readings. Power averages (200 + 220) / 2 =
    // 210, the clock has min 1500 and average (1800 + 1500) / 2 = 1650, the power cap held in both
    // windows for 2 s and thermal slowdown only in the second for 1 s.
    const json& g = r["gpu_sensors"];
    EXPECT_EQ(g["max_temperature_c"], 72.5);
    EXPECT_EQ(g["power_w"]["average"], 210.0);
    EXPECT_EQ(g["power_w"]["max"], 220.0);
    EXPECT_EQ(g["gpu_clock_mhz"]["min"], 1500.0);
    EXPECT_EQ(g["gpu_clock_mhz"]["average"], 1650.0);
    EXPECT_EQ(g["throttled_s"]["sw_power_cap"], 2.0);
    EXPECT_EQ(g["throttled_s"]["sw_thermal_slowdown"], 1.0);
    EXPECT_EQ(g["throttled_s"]["hw_slowdown"], 0.0);
}

TEST_F(RecordFixture, NoSensorMeansNullFigures)
{
    render1000Frames();
    const json g = written(RunEnding::User)["gpu_sensors"];
    EXPECT_EQ(g["power_w"]["average"], nullptr);
    EXPECT_EQ(g["gpu_clock_mhz"]["min"], nullptr);
    EXPECT_EQ(g["throttled_s"], nullptr) << "no card told its throttling: not zero seconds";
    // The hottest temperature passed to secondSampled, 64.5, still counts without any GpuReadings.
    EXPECT_EQ(g["max_temperature_c"], 64.5);
}

TEST_F(RecordFixture, SchemaRejectsABrokenRecord)
{
    render1000Frames();
    json r = written(RunEnding::Limit);
    // The record is broken two ways, with an ending the schema does not list and a missing
    // wall_ms; the check must at least name the unknown ending.
    r["run"]["ended"] = "crashed";
    r["score"].erase("wall_ms");
    // The altered JSON is written over the record directly, bypassing writeResultsRecord.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string text = r.dump();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    const std::string problems = testsupport::resultsSchemaProblems(path);
    EXPECT_NE(problems.find("crashed"), std::string::npos) << problems;
}

TEST_F(RecordFixture, GpuTimesAppearOnlyWhenMeasured)
{
    render1000Frames();
    for (int i = 0; i < 10; ++i)
        frames.gpuFrameTime(uint64_t(4 * ms));
    const json r = written(RunEnding::Limit);
    EXPECT_EQ(r["gpu_frame_time_ms"]["p99"], 4.0);
}

TEST_F(RecordFixture, UnwritableRecordLeavesNothingBehind)
{
    std::string error;
    // A missing parent directory makes the write fail and fills the error text.
    EXPECT_FALSE(writeResultsRecord(dir + "/missing/run.json", {settings, stats, summary, frames, RunEnding::User, {}, std::nullopt}, error));
    EXPECT_FALSE(error.empty());
    // A directory sitting at the record's path makes the second write fail as well.
    std::filesystem::create_directory(dir + "/taken.json");
    EXPECT_FALSE(writeResultsRecord(dir + "/taken.json", {settings, stats, summary, frames, RunEnding::User, {}, std::nullopt}, error));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 1u); // the directory that was in the way, and no temporary file
}

TEST(ResultsLines, FrameTimeLineAndCappedDurationNote)
{
    FrameTimeFigures f;
    // With no frames the line is empty.
    EXPECT_EQ(frameTimeLine(f), "");
    f.frames = 100;
    f.mean_ms = 16.66;
    f.p99_ms = 21.34;
    f.low_1_fps = 47.2;
    // Mean and p99 are shown to one decimal. The 1% low drops its decimals at 47.2, keeps one at
    // 3.44 and keeps two at 0.047, which rounds to 0.05.
    EXPECT_EQ(frameTimeLine(f), "Frame time: mean 16.7 ms, p99 21.3 ms, 1% low 47 FPS");
    f.low_1_fps = 3.44;
    EXPECT_EQ(frameTimeLine(f), "Frame time: mean 16.7 ms, p99 21.3 ms, 1% low 3.4 FPS");
    f.low_1_fps = 0.047;
    EXPECT_EQ(frameTimeLine(f), "Frame time: mean 16.7 ms, p99 21.3 ms, 1% low 0.05 FPS");

    // 500 ms over the counted time gives no note, and neither does an empty run. At 75123 against
    // 60000 the note states both times and the 2000 ms cap per frame.
    EXPECT_EQ(cappedDurationNote(60000, 60'500), "");
    EXPECT_EQ(cappedDurationNote(0, 0), "");
    EXPECT_EQ(cappedDurationNote(60000, 75'123),
              "Tuftrun: the run counted 60000 ms but took 75123 ms of real time: frames longer than 2000 ms "
              "count as 2000 ms.");
}

} // namespace
