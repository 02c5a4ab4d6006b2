// The sampling schedules of both run modes: what goes into the history, what
// into the file, and when sampling stops; and the source found for the
// card the program runs on.
#include "tests/support/child_process.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/text_files.h"
#include "thermal/temperature_sampler.h"
#include "thermal/temperature_source.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

// Gives the readings it is handed, in order, then 0; counts the calls.
class ScriptedSensor final : public thermal::GpuSensor {
public:
    ScriptedSensor(std::deque<float> readings, int& calls) : readings_(std::move(readings)), calls_(calls) {}
    float readCelsius() override
    {
        ++calls_;
        if (readings_.empty())
            return 0.0f;
        const float reading = readings_.front();
        readings_.pop_front();
        return reading;
    }

private:
    std::deque<float> readings_;
    int& calls_;
};

class TemperatureLogTest : public testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(dir); }
    void script(std::deque<float> readings)
    {
        source.use(std::make_unique<ScriptedSensor>(std::move(readings), reads));
    }
    std::string file() const { return testsupport::readFile(path); }
    bool fileExists() const { return std::filesystem::exists(path); }

    std::string dir = testsupport::makeTempDir("templog");
    std::string path = dir + "/gpu-temperature.xml";
    TemperatureSource source;
    int reads = 0;
};

const std::string sampleStart = "\t<temperature celcius=";

} // namespace

TEST_F(TemperatureLogTest, BenchmarkingSamplesAreAlwaysLoggedAndNeverKept)
{
    script({61.5f, 62.0f, 63.25f});
    {
        TemperatureSampler log(path);
        TemperatureState state;
        state.current = 60.0f; // the reading taken while the scene was built
        EXPECT_FLOAT_EQ(log.sample(source, state, "Card \"A\""), 61.5f);
        state.elapsedSeconds = 3.0f;
        EXPECT_FLOAT_EQ(log.sample(source, state, "Card \"A\""), 62.0f);
        EXPECT_FLOAT_EQ(log.sample(source, state, "ignored once open"), 63.25f); // several end steps, several lines
        EXPECT_TRUE(log.history().empty());
        EXPECT_FLOAT_EQ(state.current, 63.25f);
    }
    const std::string text = file();
    EXPECT_NE(text.find("graphics_card=\"Card &quot;A&quot;\" >\r\n"
                        "\t<temperature celcius=\"61.50\" fahrenheit=\"142.70\" seconds=\"0.00\" />\r\n"
                        "\t<temperature celcius=\"62.00\" fahrenheit=\"143.60\" seconds=\"3.00\" />\r\n"
                        "\t<temperature celcius=\"63.25\" fahrenheit=\"145.85\" seconds=\"3.00\" />\r\n"
                        "</gpuTemperature>\r\n"),
              std::string::npos)
        << text;
}

TEST_F(TemperatureLogTest, WithoutAFirstReadingNothingIsSampledOrWritten)
{
    for (float first : {0.0f, -5.0f}) {
        SCOPED_TRACE(first);
        script({50.0f});
        reads = 0;
        TemperatureSampler log(path);
        TemperatureState state;
        state.current = first;
        EXPECT_FLOAT_EQ(log.sample(source, state, "card"), first);
        state.elapsedSeconds = 5.0f;
        log.track(source, state, true, "card");
        EXPECT_EQ(reads, 0);
        EXPECT_TRUE(log.history().empty());
    }
    EXPECT_FALSE(fileExists());
}

TEST_F(TemperatureLogTest, StabilityTestSamplesALittleMoreThanOnceASecond)
{
    script({50.0f, 51.0f, 52.0f});
    TemperatureSampler log(path);
    TemperatureState state;
    state.current = 49.0f;
    // Frames of 0.25 s: samples at 1.25 s and 2.5 s, not at exactly 1.0 or 2.25.
    for (int frame = 1; frame <= 10; ++frame) {
        state.elapsedSeconds = 0.25f * float(frame);
        log.track(source, state, false, "card");
    }
    EXPECT_EQ(log.history(), (std::vector<float>{50.0f, 51.0f}));
    EXPECT_FLOAT_EQ(state.lastSampleSeconds, 2.5f);
    EXPECT_FLOAT_EQ(state.current, 51.0f);
    EXPECT_FALSE(fileExists()) << "the history alone without /log_temperature";
}

TEST_F(TemperatureLogTest, StabilityTestLogsWhenAskedAndStopsAfterAFailedReading)
{
    script({55.0f, 0.0f, 70.0f});
    {
        TemperatureSampler log(path);
        TemperatureState state;
        state.current = 54.0f;
        for (float t : {1.5f, 2.0f, 2.75f, 4.0f, 6.0f, 9.0f}) {
            state.elapsedSeconds = t;
            log.track(source, state, true, "");
        }
        // The failed reading is kept, so the graph keeps showing it; nothing after.
        EXPECT_EQ(log.history(), (std::vector<float>{55.0f, 0.0f}));
        EXPECT_EQ(reads, 2);
    }
    const std::string text = file();
    EXPECT_NE(text.find("graphics_card=\"Unknown Graphics Card\" >\r\n"
                        "\t<temperature celcius=\"55.00\" fahrenheit=\"131.00\" seconds=\"1.50\" />\r\n"
                        "\t<temperature celcius=\"0.00\" fahrenheit=\"32.00\" seconds=\"2.75\" />\r\n"
                        "</gpuTemperature>\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(testsupport::occurrences(text, sampleStart), 2u);
}

// What other threads read while the rendering thread samples: the newest
// reading (cleared by a failed one) and the highest so far, from both kinds
// of sampling.
TEST_F(TemperatureLogTest, PublishesTheNewestAndTheHighestReading)
{
    script({61.0f, 74.5f, 68.0f, 0.0f});
    TemperatureSampler log(path);
    EXPECT_LE(log.published().latest(), 0.0f);
    EXPECT_LE(log.published().highest(), 0.0f);
    TemperatureState state;
    state.current = 60.0f; // the first reading, noted by whoever took it
    log.published().note(state.current);
    EXPECT_EQ(log.published().latest(), 60.0f);

    EXPECT_EQ(log.sample(source, state, ""), 61.0f);
    EXPECT_EQ(log.published().latest(), 61.0f);
    const std::pair<double, float> steps[] = {{1.5, 74.5f}, {3.0, 68.0f}, {4.5, 0.0f}};
    for (const auto& [seconds, latest] : steps) {
        state.elapsedSeconds = seconds;
        log.track(source, state, false, "");
        EXPECT_EQ(log.published().latest(), latest) << seconds;
        EXPECT_EQ(log.published().highest(), 74.5f) << seconds;
    }
    log.published().note(-5.0f); // a negative value is no reading either
    EXPECT_EQ(log.published().latest(), 0.0f);
    EXPECT_EQ(log.published().highest(), 74.5f);
}

TEST_F(TemperatureLogTest, ClosingLineWithoutDestructorsAndNothingAfterIt)
{
    script({45.0f, 46.0f});
    TemperatureSampler log(path);
    TemperatureState state;
    state.current = 45.0f;
    log.sample(source, state, "card");
    log.closeNow();
    EXPECT_EQ(file().substr(file().size() - 19), "</gpuTemperature>\r\n");
    log.sample(source, state, "card"); // a rendering thread still at work
    const std::string text = file();
    EXPECT_EQ(testsupport::occurrences(text, sampleStart), 1u);
    EXPECT_EQ(testsupport::occurrences(text, "</gpuTemperature>"), 1u);
}

// The sampler thread reads the card about once a second; the first reading
// is there as soon as load returns.
TEST(TemperatureSource, ReadsTheCardTheContextRunsOnAboutOnceASecond)
{
    testsupport::FakeSysfs sysfs;
    sysfs.card(0, "0x1002", "0x73bf", true);
    sysfs.temperature(0, 0, "61500\n");
    TemperatureSource source;
    EXPECT_FLOAT_EQ(source.read(), 0.0f) << "no reading before the sensor is looked for";
    source.load(-1, -1); // a context that does not tell: the boot display
    EXPECT_FLOAT_EQ(source.read(), 61.5f);
    sysfs.temperature(0, 0, "45500\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (source.read() != 45.5f && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FLOAT_EQ(source.read(), 45.5f) << "the next second's reading";
}

TEST(TemperatureSource, NoCardNoReading)
{
    testsupport::FakeSysfs sysfs; // an empty tree: no DRM device at all
    TemperatureSource source;
    source.load(0x1002, 0x73bf);
    EXPECT_FLOAT_EQ(source.read(), 0.0f);
}
