#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What a run's frame times come to. Times in milliseconds, lows in frames per
// second. A percentile is the nearest-rank one: the smallest frame time that
// at least that share of the frames does not exceed. A low is the frames per
// second of the slowest share of the frames: their count divided by their
// summed time (the slowest ceil(n x share) frames, at least one).
struct FrameTimeFigures {
    uint64_t frames = 0;
    double mean_ms = 0.0;
    double p50_ms = 0.0;
    double p90_ms = 0.0;
    double p95_ms = 0.0;
    double p99_ms = 0.0;
    double p99_9_ms = 0.0;
    double max_ms = 0.0;
    double low_1_fps = 0.0;
    double low_0_1_fps = 0.0;
    // True when every frame was still in the ring and the figures are exact;
    // false when the percentiles and lows come from the histogram.
    bool exact = true;
};

// Frame times of a run of any length in a fixed amount of memory: the newest
// frames in a ring, and every frame in a log-scale histogram. While the ring
// still holds every frame the figures are exact; beyond that the percentiles
// are within histogramRelativeError() of the exact ones and the lows within
// twice that. The mean and the maximum are always exact. add() never
// allocates: everything is sized at construction.
class FrameTimeStats {
public:
    // 2^18 frames: over an hour at 60 frames per second, 2 MiB.
    static constexpr size_t defaultRingFrames = size_t(1) << 18;
    // 128 buckets per power of two; a bucket is 1/128 of its lower edge wide.
    static constexpr unsigned subBucketBits = 7;
    static constexpr size_t subBuckets = size_t(1) << subBucketBits;
    static constexpr size_t bucketCount = (65 - subBucketBits) * subBuckets;

    explicit FrameTimeStats(size_t ringFrames = defaultRingFrames);

    void add(uint64_t ns) noexcept;

    uint64_t count() const { return count_; }
    uint64_t totalNs() const { return totalNs_; }
    uint64_t maxNs() const { return maxNs_; }
    // Sorts a copy: for the end of a run, never per frame.
    FrameTimeFigures figures() const;
    // The newest frames, oldest first (at most the ring's size).
    std::vector<uint64_t> newest() const;
    // What the object holds, constant over its life.
    size_t memoryBytes() const;
    size_t ringFrames() const { return ring_.size(); }

    // Half a bucket's width against its lower edge: the bound on a
    // percentile's error once the ring has overflowed.
    static constexpr double histogramRelativeError() { return 0.5 / double(subBuckets); }

    // The histogram's layout, public for its tests.
    static size_t bucketOf(uint64_t ns) noexcept;
    static uint64_t bucketLow(size_t bucket);
    static uint64_t bucketWidth(size_t bucket);

private:
    FrameTimeFigures exactFigures() const;
    FrameTimeFigures histogramFigures() const;

    std::vector<uint64_t> ring_;
    size_t next_ = 0;
    std::vector<uint64_t> counts_;
    std::vector<uint64_t> sums_;
    uint64_t count_ = 0;
    uint64_t totalNs_ = 0;
    uint64_t maxNs_ = 0;
};
