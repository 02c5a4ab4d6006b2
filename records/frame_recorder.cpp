#include "records/frame_recorder.h"

#include <algorithm>

namespace {
// GPU times come a few frames late and only where the renderer measures
// them: a smaller ring is plenty for exact short runs.
constexpr size_t gpuRingFrames = size_t(1) << 16;
} // namespace

FrameRecorder::FrameRecorder(size_t ringFrames, size_t expectedSeconds)
    : cpu_(ringFrames), gpu_(std::min(ringFrames, gpuRingFrames))
{
    // One entry a second: growing past this costs one reallocation now and
    // then, never one per frame.
    series_.reserve(expectedSeconds);
}

void FrameRecorder::begin(int64_t nowNs)
{
    begun_ = true;
    startNs_ = lastNs_ = lastSecondNs_ = nowNs;
    startedAt_ = std::chrono::system_clock::now();
}

void FrameRecorder::secondSampled(int64_t nowNs, uint32_t frames, float temperature, const GpuReadings& gpu)
{
    temperature_ = temperature;
    sensors_ = gpu;
    const double windowS = double(nowNs - lastSecondNs_) / 1e9;
    lastSecondNs_ = nowNs;
    series_.push_back({double(nowNs - startNs_) / 1e9, frames, windowS > 0 ? frames / windowS : 0.0, temperature,
                       gpu});
}
