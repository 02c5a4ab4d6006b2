// A Stability Test of 24 hours, accelerated: the render loop on a scripted
// clock and the temperature tracking the frame does (history, log file and
// graph) with a sensor that always answers. Frames take 20 ms in even hours
// and 10 ms in odd ones, as a real card would, so that the FPS figures have a
// known minimum, maximum and mean, and so that the run time grows in the
// small steps that a long run adds up. Checked at every simulated hour:
// nothing grows but the one temperature sample per second the history keeps,
// and the figures stay right.
#include "bench/render_loop.h"
#include "engine/ov_math.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_run_workload.h"
#include "tests/support/recording_graph_canvas.h"
#include "tests/support/scripted_clock.h"
#include "thermal/temperature_graph.h"
#include "thermal/temperature_sampler.h"
#include "thermal/temperature_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

using Orvane_nsp::ovVector4;

// Warms up and cools down by half a degree a second, between 50 and 90.
class WavySensor final : public thermal::GpuSensor {
public:
    float readCelsius() override
    {
        const int phase = reads_++ % 160;
        return 50.0f + 0.5f * float(phase < 80 ? phase : 160 - phase);
    }

private:
    int reads_ = 0;
};

std::string lastSampleSeconds(const std::string& log)
{
    const std::string key = "seconds=\"";
    const size_t at = log.rfind(key);
    if (at == std::string::npos)
        return {};
    return log.substr(at + key.size(), log.find('"', at + key.size()) - at - key.size());
}

} // namespace

TEST(StabilitySoak, TwentyFourHoursAccelerated)
{
    const std::string dir = testsupport::makeTempDir("soak");
    const std::string logPath = dir + "/gpu-temperature.xml";
    {
        RunSettings settings;
        settings.setDefaults(2);
        settings.applyCommandLine();
        settings.run_mode = 2;
        settings.width = 320;
        settings.height = 240;
        RunStats stats;
        AbortReason abort;
        testsupport::FakeWindowLink window;
        testsupport::ScriptedClock clock;
        PrecisionTimer timer{clock};
        testsupport::FakeDisplayModes displays{platform::DisplayMode{320, 240}};
        testsupport::FakeScheduler scheduler;
        TemperatureSource source;
        source.use(std::make_unique<WavySensor>());
        TemperatureSampler log(logPath);
        // What a frame of the program does with the temperatures, without
        // drawing the fur: the run time grows by the frame's step, then the
        // history (and the log) take a sample when more than a second has
        // passed. The build reads the sensor first.
        TemperatureState state;
        state.current = source.read();
        testsupport::FakeRunWorkload scene;
        scene.recordSteps = false;
        scene.onStep = [&](float step) {
            state.elapsedSeconds += step;
            log.track(source, state, true, "Soak card");
        };
        TemperatureGraph graph;
        testsupport::RecordingCanvas canvas;
        FrameRecorder recorder;
        RenderLoop loop({settings, stats, abort, scene, window, timer, displays, scheduler, &recorder});
        ASSERT_TRUE(loop.build());
        loop.beginLoop();
        const size_t titlesAfterStart = window.titles.size();
        // The frame times' memory is fixed before the first frame.
        const size_t frameTimeBytes = recorder.cpu().memoryBytes();

        constexpr int hours = 24;
        constexpr int64_t hourMs = 3'600'000;
        uint64_t expectedFrames = 0;
        int64_t samplesOf50 = 0, samplesOf100 = 0;
        size_t historyBefore = 0;
        std::printf("hour  history  bytes-used  bytes-reserved\n");
        for (int hour = 0; hour < hours; ++hour) {
            const int frameMs = hour % 2 == 0 ? 20 : 10;
            const int64_t frames = hourMs / frameMs;
            for (int64_t frame = 0; frame < frames; ++frame) {
                clock.advanceMs(frameMs);
                loop.iterate();
                // The graph is drawn every frame in the program; once a
                // simulated minute is enough to see it keep its shape.
                if (frame % (60'000 / frameMs) == 0)
                    graph.draw(canvas, log.history(), 320, 240);
            }
            expectedFrames += uint64_t(frames);
            (frameMs == 20 ? samplesOf50 : samplesOf100) += 3600;

            SCOPED_TRACE("after hour " + std::to_string(hour + 1));
            // The loop's figures: counts and times exact, FPS from whole
            // one-second windows of 50 or 100 frames.
            ASSERT_EQ(stats.frames.load(), expectedFrames);
            ASSERT_EQ(stats.elapsed_ms.load(), uint64_t(hour + 1) * hourMs);
            EXPECT_EQ(stats.fps_min.load(), 50);
            EXPECT_EQ(stats.fps_max.load(), hour == 0 ? 50 : 100);
            EXPECT_EQ(stats.fps_avg.load(), (50 * samplesOf50 + 100 * samplesOf100) / (samplesOf50 + samplesOf100));
            EXPECT_EQ(loop.fpsAverage().count, samplesOf50 + samplesOf100);
            EXPECT_FALSE(stats.end_reached.load());
            EXPECT_EQ(window.titles.size(), titlesAfterStart);
            EXPECT_EQ(window.closes, 0);

            // The temperature clock keeps up with the loop's, and the history
            // grows by one sample for every second or so, neither more nor
            // fewer (a sample when more than a second has passed: at these
            // steps every 1.00 to 1.02 s).
            const double loopSeconds = double(stats.elapsed_ms.load()) / 1000.0;
            EXPECT_NEAR(double(state.elapsedSeconds), loopSeconds, 0.5);
            EXPECT_NEAR(double(state.lastSampleSeconds), loopSeconds, 1.05);
            const size_t grown = log.history().size() - historyBefore;
            EXPECT_GE(grown, 3600u * 100 / 102 - 1);
            EXPECT_LE(grown, 3601u);
            historyBefore = log.history().size();
            // The history's own memory: its samples, plus what the vector
            // reserved ahead (at most as much again).
            EXPECT_LE(log.history().capacity(), 2 * log.history().size());
            std::printf("%4d  %7zu  %10zu  %14zu\n", hour + 1, log.history().size(),
                        log.history().size() * sizeof(float), log.history().capacity() * sizeof(float));

            // Every frame is recorded, in the same memory as at the start.
            ASSERT_EQ(recorder.cpu().count(), expectedFrames);
            EXPECT_EQ(recorder.cpu().memoryBytes(), frameTimeBytes);
            EXPECT_EQ(recorder.series().size(), stats.elapsed_ms.load() / 1000);

            // The graph shows the newest 1000 samples across the same width.
            ASSERT_NE(std::count(canvas.calls.begin(), canvas.calls.end(), "strip"), 0);
            EXPECT_EQ(canvas.strip.size(), size_t(TemperatureGraph::pointCount));
            EXPECT_TRUE(std::all_of(canvas.strip.begin(), canvas.strip.end(), [](const ovVector4& point) {
                return std::isfinite(point.x) && std::isfinite(point.y);
            }));
            canvas = testsupport::RecordingCanvas{};
        }
        EXPECT_FLOAT_EQ(graph.maxTemperature(), 90.0f);

        // 4.32 million frames of 10 ms and 2.16 million of 20 ms, long past
        // the ring: the figures come from the histogram, within its error.
        const FrameTimeFigures figures = recorder.cpu().figures();
        const double bound = FrameTimeStats::histogramRelativeError();
        EXPECT_FALSE(figures.exact);
        EXPECT_EQ(figures.frames, expectedFrames);
        EXPECT_NEAR(figures.mean_ms, 86'400'000.0 / double(expectedFrames), 1e-9);
        EXPECT_NEAR(figures.p50_ms, 10.0, 10.0 * bound);
        EXPECT_NEAR(figures.p90_ms, 20.0, 20.0 * bound);
        EXPECT_NEAR(figures.p99_9_ms, 20.0, 20.0 * bound);
        EXPECT_DOUBLE_EQ(figures.max_ms, 20.0);
        EXPECT_NEAR(figures.low_1_fps, 50.0, 50.0 * 2 * bound);
        EXPECT_EQ(recorder.wallNs(), uint64_t(hours) * hourMs * 1'000'000);

        // The log's newest line carries the run time of its sample.
        const std::string text = testsupport::readFile(logPath);
        const std::string seconds = lastSampleSeconds(text);
        ASSERT_FALSE(seconds.empty());
        EXPECT_NEAR(std::stod(seconds), 86400.0, 1.05) << seconds;
        EXPECT_NEAR(double(std::count(text.begin(), text.end(), '\n')), double(log.history().size()) + 6, 1.0);
    }
    std::filesystem::remove_all(dir);
}
