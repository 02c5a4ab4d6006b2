#include "records/frame_recorder.h"
#include "records/frame_time_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr uint64_t ms = 1'000'000; // nanoseconds

FrameTimeStats filled(const std::vector<uint64_t>& frames, size_t ring = FrameTimeStats::defaultRingFrames)
{
    FrameTimeStats stats(ring);
    for (uint64_t frame : frames)
        stats.add(frame);
    return stats;
}

// 1 ms, 2 ms, ... 2000 ms, shuffled: every rank names its own value.
std::vector<uint64_t> oneToTwoThousandMs()
{
    std::vector<uint64_t> frames;
    for (uint64_t i = 1; i <= 2000; ++i)
        frames.push_back(i * ms);
    std::shuffle(frames.begin(), frames.end(), std::mt19937(7));
    return frames;
}

} // namespace

// Figures worked out by hand: the nearest rank is ceil(n x share); a low is
// the count of the slowest ceil(n x share) frames (at least one) over their
// summed time.
TEST(FrameTimeStats, HandComputedFixtures)
{
    struct Case {
        const char* name;
        std::vector<uint64_t> frames;
        double mean, p50, p90, p95, p99, p99_9, max, low1, low0_1;
    };
    std::vector<uint64_t> steady(990, 10 * ms);
    steady.insert(steady.end(), 9, 50 * ms);
    steady.push_back(100 * ms);
    const Case cases[] = {
        // n 7: ranks 4, 7, 7, 7, 7; both lows are the one slowest frame, 7 ms.
        {"seven", {4 * ms, 1 * ms, 7 * ms, 3 * ms, 2 * ms, 6 * ms, 5 * ms}, 4, 4, 7, 7, 7, 7, 7, 1000.0 / 7,
         1000.0 / 7},
        // n 1000: p99 is rank 990, the last 10 ms frame; p99.9 rank 999 is
        // 50 ms; the 1 % low is 10 frames in 9 x 50 + 100 = 550 ms; the 0.1 %
        // low the single 100 ms frame.
        {"steady", steady, 10.45, 10, 10, 10, 10, 50, 100, 10 / 0.55, 10},
        // n 2000 of 1..2000 ms: ranks 1000, 1800, 1900, 1980, 1998; the 1 %
        // low is 20 frames in 1981 + ... + 2000 = 39810 ms, the 0.1 % low
        // 2 frames in 3999 ms.
        {"ramp", oneToTwoThousandMs(), 1000.5, 1000, 1800, 1900, 1980, 1998, 2000, 20 / 39.81, 2 / 3.999},
        // One frame is every figure.
        {"single", {16 * ms}, 16, 16, 16, 16, 16, 16, 16, 62.5, 62.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameTimeFigures f = filled(c.frames).figures();
        EXPECT_TRUE(f.exact);
        EXPECT_EQ(f.frames, c.frames.size());
        EXPECT_DOUBLE_EQ(f.mean_ms, c.mean);
        EXPECT_DOUBLE_EQ(f.p50_ms, c.p50);
        EXPECT_DOUBLE_EQ(f.p90_ms, c.p90);
        EXPECT_DOUBLE_EQ(f.p95_ms, c.p95);
        EXPECT_DOUBLE_EQ(f.p99_ms, c.p99);
        EXPECT_DOUBLE_EQ(f.p99_9_ms, c.p99_9);
        EXPECT_DOUBLE_EQ(f.max_ms, c.max);
        EXPECT_NEAR(f.low_1_fps, c.low1, 1e-9 * c.low1);
        EXPECT_NEAR(f.low_0_1_fps, c.low0_1, 1e-9 * c.low0_1);
    }
}

TEST(FrameTimeStats, NoFramesGiveZeros)
{
    const FrameTimeFigures f = FrameTimeStats(16).figures();
    EXPECT_EQ(f.frames, 0u);
    EXPECT_EQ(f.mean_ms, 0.0);
    EXPECT_EQ(f.low_1_fps, 0.0);
}

// Once the ring has overflowed, the figures come from the histogram: within
// its stated error (the lows within twice that), while the mean and the
// maximum stay exact.
TEST(FrameTimeStats, HistogramStaysWithinItsStatedError)
{
    std::vector<uint64_t> ramp = oneToTwoThousandMs();
    std::mt19937_64 random(11);
    std::vector<uint64_t> wide; // 50 us to 5 s, log-uniform
    for (int i = 0; i < 20000; ++i)
        wide.push_back(uint64_t(50'000.0 * std::pow(10.0, std::uniform_real_distribution<double>(0, 5)(random))));
    const double bound = FrameTimeStats::histogramRelativeError();
    ASSERT_LE(bound, 0.004);
    for (const std::vector<uint64_t>* frames : {&ramp, &wide}) {
        const FrameTimeFigures exact = filled(*frames).figures();
        const FrameTimeFigures sketch = filled(*frames, 64).figures();
        ASSERT_TRUE(exact.exact);
        ASSERT_FALSE(sketch.exact);
        EXPECT_EQ(sketch.frames, exact.frames);
        EXPECT_DOUBLE_EQ(sketch.mean_ms, exact.mean_ms);
        EXPECT_DOUBLE_EQ(sketch.max_ms, exact.max_ms);
        for (auto [got, want] : {std::pair{sketch.p50_ms, exact.p50_ms}, std::pair{sketch.p90_ms, exact.p90_ms},
                                 std::pair{sketch.p95_ms, exact.p95_ms}, std::pair{sketch.p99_ms, exact.p99_ms},
                                 std::pair{sketch.p99_9_ms, exact.p99_9_ms}})
            EXPECT_NEAR(got, want, bound * want);
        EXPECT_NEAR(sketch.low_1_fps, exact.low_1_fps, 2 * bound * exact.low_1_fps);
        EXPECT_NEAR(sketch.low_0_1_fps, exact.low_0_1_fps, 2 * bound * exact.low_0_1_fps);
    }
}

// Every value falls in the bucket whose edges hold it, and the buckets tile
// the whole 64-bit range without a gap.
TEST(FrameTimeStats, BucketsTileTheRange)
{
    for (uint64_t ns : {uint64_t(0), uint64_t(1), uint64_t(255), uint64_t(256), uint64_t(257), uint64_t(16'666'667),
                        uint64_t(2'000'000'000), ~uint64_t(0)}) {
        const size_t b = FrameTimeStats::bucketOf(ns);
        ASSERT_LT(b, FrameTimeStats::bucketCount) << ns;
        EXPECT_LE(FrameTimeStats::bucketLow(b), ns);
        EXPECT_LE(ns - FrameTimeStats::bucketLow(b), FrameTimeStats::bucketWidth(b) - 1) << ns;
    }
    for (size_t b = 1; b < FrameTimeStats::bucketCount; ++b)
        ASSERT_EQ(FrameTimeStats::bucketLow(b), FrameTimeStats::bucketLow(b - 1) + FrameTimeStats::bucketWidth(b - 1))
            << b;
}

TEST(FrameTimeStats, RingKeepsTheNewestFramesInOrder)
{
    FrameTimeStats stats(4);
    for (uint64_t i = 1; i <= 6; ++i)
        stats.add(i);
    EXPECT_EQ(stats.newest(), (std::vector<uint64_t>{3, 4, 5, 6}));
    const size_t bytes = stats.memoryBytes();
    for (uint64_t i = 0; i < 100000; ++i)
        stats.add(i);
    EXPECT_EQ(stats.memoryBytes(), bytes);
}

// Frame times run from one present to the next (the first from the start of
// the loop); the one-second windows carry their real length.
TEST(FrameRecorder, FramesAndWindowsFromTheClock)
{
    FrameRecorder recorder(16);
    recorder.begin(5 * int64_t(ms));
    for (int64_t at : {15, 35, 40})
        recorder.frameShown(at * int64_t(ms));
    recorder.secondSampled(1005 * int64_t(ms), 3, 61.5f);
    EXPECT_EQ(recorder.cpu().newest(), (std::vector<uint64_t>{10 * ms, 20 * ms, 5 * ms}));
    EXPECT_EQ(recorder.wallNs(), 35 * ms);
    ASSERT_EQ(recorder.series().size(), 1u);
    EXPECT_DOUBLE_EQ(recorder.series()[0].time_s, 1.0);
    EXPECT_EQ(recorder.series()[0].frames, 3u);
    EXPECT_DOUBLE_EQ(recorder.series()[0].fps, 3.0);
    EXPECT_FLOAT_EQ(recorder.series()[0].temperature, 61.5f);
    EXPECT_EQ(recorder.gpu(), nullptr);
    recorder.gpuFrameTime(2 * ms);
    ASSERT_NE(recorder.gpu(), nullptr);
    EXPECT_EQ(recorder.gpu()->count(), 1u);
}
