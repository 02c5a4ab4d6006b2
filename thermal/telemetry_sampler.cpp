#include "thermal/telemetry_sampler.h"

namespace thermal {

TelemetrySampler::TelemetrySampler(std::unique_ptr<GpuSensor> sensor, std::chrono::milliseconds period)
    : sensor_(std::move(sensor)), period_(period)
{
}

TelemetrySampler::TelemetrySampler(SensorOpener open, std::chrono::milliseconds period)
    : open_(std::move(open)), period_(period)
{
}

TelemetrySampler::~TelemetrySampler()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool TelemetrySampler::start(std::chrono::milliseconds firstWait)
{
    if (thread_.joinable())
        return true;
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, firstWait, [this] { return firstTaken_; });
}

void TelemetrySampler::run()
{
    if (!sensor_)
        sensor_ = open_ ? open_() : nullptr;
    if (!sensor_)
        sensor_ = std::make_unique<AbsentGpuSensor>();
    uint64_t number = 0;
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        TelemetrySample sample;
        sample.celsius = sensor_->readCelsius();
        if (sample.celsius > 0.0f)
            sample.readings.temperature_c = sample.celsius;
        sensor_->readOthers(sample.readings);
        sample.number = ++number;
        latest_.publish(sample);

        std::unique_lock lock(mutex_);
        if (!firstTaken_) {
            firstTaken_ = true;
            wake_.notify_all();
        }
        // Without a sensor every reading would be the first again: the
        // thread only waits for its stop, instead of waking every period.
        if (!sensor_->reads()) {
            wake_.wait(lock, [this] { return stop_; });
            return;
        }
        // A fixed beat, not a pause after each reading: slow readings do not
        // stretch the period.
        next += period_;
        if (const auto now = std::chrono::steady_clock::now(); next < now)
            next = now + period_;
        if (wake_.wait_until(lock, next, [this] { return stop_; }))
            return;
    }
}

} // namespace thermal
