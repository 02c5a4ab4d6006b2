#pragma once
#include "records/frame_time_stats.h"
#include "records/gpu_readings.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

// Where each frame goes besides the figures (the frame log). Called on the
// rendering thread: it must never wait.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // `gpu`: the sensor values of the newest one-second window.
    virtual void frameShown(uint64_t frameNs, uint64_t elapsedNs, float temperature,
                            const GpuReadings& gpu) noexcept = 0;
};

// One completed one-second window of the run.
struct SecondSample {
    double time_s = 0.0;     // real time since the first frame began, at the window's end
    uint32_t frames = 0;     // frames in the window: the run's one-second FPS sample
    double fps = 0.0;        // those frames over the window's real length
    float temperature = 0.0f; // degrees Celsius, 0 or less for no reading
    GpuReadings gpu;          // the newest sensor reading at the window's end
};

// The frame times of one run, fed by the rendering thread: the time from one
// frame's present to the next (the first from the start of the loop), the
// GPU's own time per frame where the renderer measures it, and the one-second
// windows. Everything a frame touches is allocated before the first frame.
// The main thread reads it once the rendering thread has ended.
class FrameRecorder {
public:
    explicit FrameRecorder(size_t ringFrames = FrameTimeStats::defaultRingFrames,
                           size_t expectedSeconds = 3600);

    void setSink(FrameSink* sink) { sink_ = sink; }

    // Just before the first frame: `nowNs` on the steady clock.
    void begin(int64_t nowNs);
    // Right after a frame was presented.
    void frameShown(int64_t nowNs) noexcept
    {
        const uint64_t frameNs = nowNs > lastNs_ ? uint64_t(nowNs - lastNs_) : 0;
        lastNs_ = nowNs;
        cpu_.add(frameNs);
        if (sink_)
            sink_->frameShown(frameNs, uint64_t(nowNs - startNs_), temperature_, sensors_);
    }
    // Work that is no frame (a check frame) ran until `nowNs`: the next
    // frame's time is measured from there.
    void skipTo(int64_t nowNs) noexcept
    {
        if (nowNs > lastNs_)
            lastNs_ = nowNs;
    }
    // A GPU time the renderer read back for an earlier frame.
    void gpuFrameTime(uint64_t ns) noexcept { gpu_.add(ns); }
    // The end of a one-second window of `frames` frames; `temperature` is the
    // newest reading the run has (0 or less: none), `gpu` the newest reading
    // of every sensor.
    void secondSampled(int64_t nowNs, uint32_t frames, float temperature, const GpuReadings& gpu = {});

    bool begun() const { return begun_; }
    const FrameTimeStats& cpu() const { return cpu_; }
    // Null when the renderer reported no GPU time.
    const FrameTimeStats* gpu() const { return gpu_.count() ? &gpu_ : nullptr; }
    // Real time from the start of the loop to the newest frame.
    uint64_t wallNs() const { return begun_ ? uint64_t(lastNs_ - startNs_) : 0; }
    std::optional<std::chrono::system_clock::time_point> startedAt() const { return startedAt_; }
    const std::vector<SecondSample>& series() const { return series_; }

private:
    FrameTimeStats cpu_;
    FrameTimeStats gpu_;
    std::vector<SecondSample> series_;
    FrameSink* sink_ = nullptr;
    bool begun_ = false;
    int64_t startNs_ = 0;
    int64_t lastNs_ = 0;
    int64_t lastSecondNs_ = 0;
    float temperature_ = 0.0f;
    GpuReadings sensors_;
    std::optional<std::chrono::system_clock::time_point> startedAt_;
};
