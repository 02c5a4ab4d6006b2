#pragma once
#include "records/gpu_readings.h"
#include "thermal/gpu_sensor.h"
#include "thermal/latest_reading.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace thermal {

// One reading of the sampler: the temperature as the sensor gives it (0 or
// less: none, kept raw for the temperature log) and every value beside it.
struct TelemetrySample {
    float celsius = 0.0f;
    GpuReadings readings;
    uint64_t number = 0; // 1 for the first reading; 0: none taken yet
};

// Reads a GPU sensor about once a second on a thread of its own, so that a
// slow driver call (NVML takes milliseconds) never holds up a frame. The
// rendering thread takes the newest complete reading without locking. A
// sensor with nothing to read (GpuSensor::reads) is read once.
class TelemetrySampler {
public:
    static constexpr std::chrono::milliseconds defaultPeriod{1000};

    // Finds the sensor; run on the sampler thread, since finding an NVML
    // device is a driver call too. A null sensor reads as none.
    using SensorOpener = std::function<std::unique_ptr<GpuSensor>()>;

    explicit TelemetrySampler(std::unique_ptr<GpuSensor> sensor, std::chrono::milliseconds period = defaultPeriod);
    explicit TelemetrySampler(SensorOpener open, std::chrono::milliseconds period = defaultPeriod);
    // Stops the thread; a reading under way is finished first.
    ~TelemetrySampler();
    TelemetrySampler(const TelemetrySampler&) = delete;
    TelemetrySampler& operator=(const TelemetrySampler&) = delete;

    // Starts the thread and waits, at most `firstWait`, for its first reading,
    // so that the run starts knowing whether there is a temperature. False
    // when that wait ran out (a driver that does not answer); the thread goes
    // on all the same.
    bool start(std::chrono::milliseconds firstWait);

    // Reader thread (one only): the newest complete reading.
    const TelemetrySample& latest() { return latest_.take(); }

private:
    void run();

    SensorOpener open_;
    std::unique_ptr<GpuSensor> sensor_;
    const std::chrono::milliseconds period_;
    LatestReading<TelemetrySample> latest_;
    std::mutex mutex_; // the sampler thread's sleep and the first-reading wait only
    std::condition_variable wake_;
    bool stop_ = false;
    bool firstTaken_ = false;
    std::thread thread_;
};

} // namespace thermal
