// Every value beside the temperature, per maker, from sysfs trees laid out as
// the drivers lay them out and from the stand-in NVML; the sampler thread
// that reads them.
#include "platform/drm_cards.h"
#include "tests/support/fake_sysfs.h"
#include "thermal/gpu_sensor_selection.h"
#include "thermal/hwmon_sensor.h"
#include "thermal/latest_reading.h"
#include "thermal/nvml_sensor.h"
#include "thermal/telemetry_sampler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace thermal;
using testsupport::FakeGpu;
using testsupport::FakeGpuDriver;
using testsupport::FakeSysfs;

namespace {

const std::string fakeNvml = std::string(FAKE_NVML_DIR) + "/libnvidia-ml.so.1";

// The stand-in NVML on the card's bus; no control panel.
class FakeNvidiaSources final : public NvidiaSources {
public:
    std::unique_ptr<GpuSensor> openDriverSource(const platform::DrmCard* card) override
    {
        return NvmlSensor::open(fakeNvml.c_str(), card);
    }
    std::unique_ptr<GpuSensor> openControlPanelSource() override { return nullptr; }
};

GpuReadings readAll(GpuSensor& sensor)
{
    GpuReadings readings;
    if (const float celsius = sensor.readCelsius(); celsius > 0.0f)
        readings.temperature_c = celsius;
    sensor.readOthers(readings);
    return readings;
}

void clearFakeNvml()
{
    for (const char* name : {"FAKE_NVML_GPUS", "FAKE_NVML_INIT_FAILS", "FAKE_NVML_TEMPERATURE", "FAKE_NVML_POWER",
                             "FAKE_NVML_GRAPHICS_CLOCK", "FAKE_NVML_MEMORY_CLOCK", "FAKE_NVML_UTILIZATION",
                             "FAKE_NVML_FAN", "FAKE_NVML_THROTTLE", "FAKE_NVML_TEMPERATURE_0",
                             "FAKE_NVML_TEMPERATURE_1"})
        unsetenv(name);
}

} // namespace

TEST(GpuTelemetry, HwmonValuesOfEachMaker)
{
    struct Case {
        const char* name;
        FakeGpuDriver driver;
        GpuReadings expected;
    };
    GpuReadings amd;
    amd.temperature_c = 45.0f; // "edge", not junction or mem
    amd.power_w = 212.0f;
    amd.gpu_clock_mhz = 1845;
    amd.mem_clock_mhz = 1000;
    amd.fan_rpm = 1650;
    amd.gpu_load_pct = 97;
    GpuReadings i915;
    i915.gpu_clock_mhz = 1300; // no temperature; power needs two energy readings
    GpuReadings xe;
    xe.temperature_c = 38.0f; // "pkg"
    xe.gpu_clock_mhz = 1950;  // act_freq, not cur_freq
    GpuReadings nouveau;
    nouveau.temperature_c = 41.0f;
    nouveau.fan_rpm = 1200;
    nouveau.power_w = 35.0f;
    const Case cases[] = {{"amdgpu", FakeGpuDriver::Amdgpu, amd},
                          {"i915", FakeGpuDriver::I915, i915},
                          {"xe", FakeGpuDriver::Xe, xe},
                          {"nouveau", FakeGpuDriver::Nouveau, nouveau}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSysfs tree;
        tree.gpu(0, {c.driver, "0000:03:00.0", true});
        // NVML knows no device on the card's bus (nouveau drives it): the
        // hwmon files count.
        FakeNvidiaSources nvidia;
        setenv("FAKE_NVML_GPUS", "00000000:09:00.0", 1);
        auto sensor = openGpuSensor(GpuIdentity{}, nvidia);
        const GpuReadings r = readAll(*sensor);
        EXPECT_EQ(r.temperature_c, c.expected.temperature_c);
        EXPECT_EQ(r.power_w, c.expected.power_w);
        EXPECT_EQ(r.gpu_clock_mhz, c.expected.gpu_clock_mhz);
        EXPECT_EQ(r.mem_clock_mhz, c.expected.mem_clock_mhz);
        EXPECT_EQ(r.fan_rpm, c.expected.fan_rpm);
        EXPECT_EQ(r.gpu_load_pct, c.expected.gpu_load_pct);
        EXPECT_EQ(r.throttle, std::nullopt);
    }
    clearFakeNvml();
}

// Intel's hwmon counts energy: the power is its change over the time between
// two readings; a counter that went back (wrapped, or a reset) gives none.
TEST(GpuTelemetry, IntelPowerFromTheEnergyCounter)
{
    for (FakeGpuDriver driver : {FakeGpuDriver::I915, FakeGpuDriver::Xe}) {
        FakeSysfs tree;
        const std::string hwmon = tree.gpu(0, {driver, "0000:00:02.0", true});
        double now = 100.0;
        HwmonSensor sensor("", platform::listDrmCards().at(0), [&] { return now; });
        GpuReadings first;
        sensor.readOthers(first);
        EXPECT_EQ(first.power_w, std::nullopt) << "one reading tells no power";
        tree.write(hwmon + "/energy1_input", "46000000\n"); // +45 J
        now += 1.5;
        GpuReadings second;
        sensor.readOthers(second);
        EXPECT_EQ(second.power_w, 30.0f);
        tree.write(hwmon + "/energy1_input", "1000\n");
        now += 1.0;
        GpuReadings wrapped;
        sensor.readOthers(wrapped);
        EXPECT_EQ(wrapped.power_w, std::nullopt);
    }
}

TEST(GpuTelemetry, NvmlValuesThrottleReasonsAndErrors)
{
    clearFakeNvml();
    FakeSysfs tree;
    tree.gpu(0, {FakeGpuDriver::Nvidia, "0000:01:00.0", true});
    setenv("FAKE_NVML_TEMPERATURE", "71", 1);
    setenv("FAKE_NVML_POWER", "212400", 1);
    setenv("FAKE_NVML_GRAPHICS_CLOCK", "1845", 1);
    setenv("FAKE_NVML_MEMORY_CLOCK", "9501", 1);
    setenv("FAKE_NVML_UTILIZATION", "97,40", 1);
    setenv("FAKE_NVML_FAN", "NOT_SUPPORTED", 1); // a passively cooled card
    setenv("FAKE_NVML_THROTTLE", "0x24", 1);      // power cap and thermal slowdown
    FakeNvidiaSources nvidia;
    auto sensor = openGpuSensor(GpuIdentity{0x10de, 0x2206, {}, {}}, nvidia);
    GpuReadings r = readAll(*sensor);
    EXPECT_EQ(r.temperature_c, 71.0f);
    EXPECT_EQ(r.power_w, 212.4f);
    EXPECT_EQ(r.gpu_clock_mhz, 1845u);
    EXPECT_EQ(r.mem_clock_mhz, 9501u);
    EXPECT_EQ(r.gpu_load_pct, 97u);
    EXPECT_EQ(r.mem_load_pct, 40u);
    EXPECT_EQ(r.fan_pct, std::nullopt);
    ASSERT_TRUE(r.throttle.has_value());
    EXPECT_EQ(throttleReasonsIn(*r.throttle), (std::vector<std::string_view>{"sw_power_cap", "sw_thermal_slowdown"}));

    // Not supported once: never asked again, whatever the library says later.
    setenv("FAKE_NVML_FAN", "55", 1);
    EXPECT_EQ(readAll(*sensor).fan_pct, std::nullopt);

    // The GPU falls off the bus: no value any more, and none asked for, even
    // when the library answers again.
    setenv("FAKE_NVML_POWER", "GPU_IS_LOST", 1);
    r = readAll(*sensor);
    EXPECT_EQ(r.power_w, std::nullopt);
    setenv("FAKE_NVML_POWER", "100000", 1);
    r = readAll(*sensor);
    EXPECT_FALSE(r.anyKnown());
    EXPECT_EQ(sensor->readCelsius(), 0.0f);
    clearFakeNvml();
}

// Intel's integrated GPU drives the display; the NVIDIA card renders. NVML
// lists that card second: its device is found by bus id, not as "GPU 0".
TEST(GpuTelemetry, HybridMachineReadsTheRenderersNvidiaCard)
{
    clearFakeNvml();
    FakeSysfs tree;
    tree.gpu(0, {FakeGpuDriver::I915, "0000:00:02.0", true});
    tree.gpu(1, {FakeGpuDriver::Nvidia, "0000:01:00.0", false});
    setenv("FAKE_NVML_GPUS", "00000000:02:00.0,00000000:01:00.0", 1);
    setenv("FAKE_NVML_TEMPERATURE_0", "50", 1);
    setenv("FAKE_NVML_TEMPERATURE_1", "71", 1);
    FakeNvidiaSources nvidia;
    auto sensor = openGpuSensor(GpuIdentity{-1, -1, "NVIDIA Corporation", "NVIDIA GeForce RTX 3080/PCIe/SSE2"}, nvidia);
    EXPECT_EQ(sensor->readCelsius(), 71.0f);
    // A software renderer on the same machine reads the boot display's card,
    // which has no temperature: not the NVIDIA one.
    auto software = openGpuSensor(GpuIdentity{-1, -1, "Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)"}, nvidia);
    EXPECT_EQ(software->readCelsius(), 0.0f);
    EXPECT_EQ(readAll(*software).gpu_clock_mhz, 1300u);
    clearFakeNvml();
}

// The card's files vanish while the sampler runs (the driver unbound, the
// card pulled): the readings become none, and sampling goes on without a crash.
TEST(GpuTelemetry, SensorsThatDisappearMidRunStopWithoutACrash)
{
    FakeSysfs tree;
    tree.gpu(0, {FakeGpuDriver::Amdgpu, "0000:03:00.0", true});
    FakeNvidiaSources nvidia;
    TelemetrySampler sampler(openGpuSensor(GpuIdentity{}, nvidia), std::chrono::milliseconds(20));
    ASSERT_TRUE(sampler.start(std::chrono::seconds(5)));
    EXPECT_EQ(sampler.latest().readings.power_w, 212.0f);
    tree.remove("class/drm/card0");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sampler.latest().readings.anyKnown() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(sampler.latest().readings.anyKnown());
    EXPECT_EQ(sampler.latest().celsius, 0.0f);
    const uint64_t number = sampler.latest().number;
    while (sampler.latest().number == number && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(sampler.latest().number, number) << "the sampler goes on";
}

namespace {

// Blocks every reading until released, as a hung driver would.
class StuckSensor final : public GpuSensor {
public:
    float readCelsius() override
    {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return free_; });
        return 60.0f;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        free_ = true;
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool free_ = false;
};

} // namespace

TEST(TelemetrySampler, AHungDriverDoesNotHoldUpTheStartAndStopWakesTheSleep)
{
    auto stuck = std::make_unique<StuckSensor>();
    StuckSensor& sensor = *stuck;
    auto sampler = std::make_unique<TelemetrySampler>(std::move(stuck), std::chrono::seconds(30));
    EXPECT_FALSE(sampler->start(std::chrono::milliseconds(100)));
    EXPECT_EQ(sampler->latest().number, 0u) << "no reading yet";
    EXPECT_EQ(sampler->latest().celsius, 0.0f);
    sensor.release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sampler->latest().number == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(sampler->latest().celsius, 60.0f);
    // Destroyed 30 s before its next reading: the stop wakes it at once.
    const auto stopping = std::chrono::steady_clock::now();
    sampler.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
}

// Finding an NVML device is a driver call like any reading: the sensor is
// found on the sampler's thread, never on the caller's (the rendering thread).
TEST(TelemetrySampler, FindsItsSensorOnItsOwnThread)
{
    std::thread::id openedOn;
    TelemetrySampler sampler([&] {
        openedOn = std::this_thread::get_id();
        return std::unique_ptr<GpuSensor>(std::make_unique<AbsentGpuSensor>());
    });
    ASSERT_TRUE(sampler.start(std::chrono::seconds(5)));
    EXPECT_NE(openedOn, std::thread::id());
    EXPECT_NE(openedOn, std::this_thread::get_id());
}

// A sensor that has nothing to read is read once, not every period: the
// sampler thread no longer wakes to publish the same empty reading. One
// that reads goes on at its beat.
TEST(TelemetrySampler, ReadsASensorWithNothingToReadOnlyOnce)
{
    struct CountingSensor final : GpuSensor {
        explicit CountingSensor(bool hasReadings, std::atomic<int>& reads) : hasReadings(hasReadings), count(reads) {}
        float readCelsius() override { return ++count, hasReadings ? 50.0f : 0.0f; }
        bool reads() const override { return hasReadings; }
        bool hasReadings;
        std::atomic<int>& count;
    };
    for (bool hasReadings : {false, true}) {
        SCOPED_TRACE(hasReadings ? "a sensor with readings" : "a sensor without");
        std::atomic<int> reads{0};
        auto sampler = std::make_unique<TelemetrySampler>(std::make_unique<CountingSensor>(hasReadings, reads),
                                                          std::chrono::milliseconds(5));
        ASSERT_TRUE(sampler->start(std::chrono::seconds(5)));
        // Twenty periods and more, or until a sensor that reads has been read thrice.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(hasReadings ? 5000 : 100);
        while (std::chrono::steady_clock::now() < until && reads.load() < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (hasReadings) {
            EXPECT_GE(reads.load(), 3);
        } else {
            EXPECT_EQ(reads.load(), 1);
            EXPECT_EQ(sampler->latest().number, 1u) << "its one reading is published";
        }
        // The stop still ends the thread at once.
        const auto stopping = std::chrono::steady_clock::now();
        sampler.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5));
    }
}

// A reader never sees half of a value: both halves of every pair it takes
// were written together, and values only move forward. (A torn read shows
// under ThreadSanitizer even when the halves happen to agree.)
TEST(LatestReading, TheReaderTakesWholeValuesInOrder)
{
    struct Pair {
        uint64_t a = 0, b = 0;
    };
    LatestReading<Pair> latest;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (uint64_t n = 1; n <= 200000; ++n)
            latest.publish({n, n});
        done.store(true);
    });
    uint64_t last = 0;
    bool whole = true, ordered = true;
    while (!done.load()) {
        const Pair p = latest.take();
        whole = whole && p.a == p.b;
        ordered = ordered && p.a >= last;
        last = p.a;
    }
    writer.join();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(latest.take().a, 200000u) << "the last value written";
}
