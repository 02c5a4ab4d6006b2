#include "records/frame_time_stats.h"

#include <algorithm>
#include <bit>

namespace {

constexpr double nsPerMs = 1e6;

// A share of the frames as a fraction num/den, so that the ranks are exact
// integers.
struct Share {
    uint64_t num;
    uint64_t den;
};
constexpr Share p50{50, 100}, p90{90, 100}, p95{95, 100}, p99{99, 100}, p99_9{999, 1000};
constexpr Share slowest1{1, 100}, slowest0_1{1, 1000};

// ceil(n x share), at least 1: the nearest rank of a percentile, and the
// number of frames of a low.
uint64_t rankOf(uint64_t n, Share share)
{
    const uint64_t rank = (n * share.num + share.den - 1) / share.den;
    return std::max<uint64_t>(rank, 1);
}

double lowFps(uint64_t frames, long double slowestNs)
{
    return slowestNs > 0 ? double(frames * 1e9L / slowestNs) : 0.0;
}

// The figures both ways of reading the frames give: `at` a share's frame time
// in milliseconds, `low` the frames per second of a share's slowest frames.
template <typename At, typename Low>
FrameTimeFigures percentilesAndLows(const At& at, const Low& low, bool exact)
{
    FrameTimeFigures figures;
    figures.p50_ms = at(p50);
    figures.p90_ms = at(p90);
    figures.p95_ms = at(p95);
    figures.p99_ms = at(p99);
    figures.p99_9_ms = at(p99_9);
    figures.low_1_fps = low(slowest1);
    figures.low_0_1_fps = low(slowest0_1);
    figures.exact = exact;
    return figures;
}

} // namespace

FrameTimeStats::FrameTimeStats(size_t ringFrames)
    : ring_(std::max<size_t>(ringFrames, 1), 0), counts_(bucketCount, 0), sums_(bucketCount, 0)
{
}

size_t FrameTimeStats::bucketOf(uint64_t ns) noexcept
{
    // Below 2 x 128 ns every nanosecond has its own bucket; above, 128 per
    // power of two.
    if (ns < 2 * subBuckets)
        return size_t(ns);
    const unsigned shift = unsigned(std::bit_width(ns)) - 1 - subBucketBits;
    return size_t(shift) * subBuckets + size_t(ns >> shift);
}

uint64_t FrameTimeStats::bucketLow(size_t bucket)
{
    if (bucket < 2 * subBuckets)
        return bucket;
    const unsigned shift = unsigned(bucket / subBuckets) - 1;
    return uint64_t(bucket % subBuckets + subBuckets) << shift;
}

uint64_t FrameTimeStats::bucketWidth(size_t bucket)
{
    return bucket < 2 * subBuckets ? 1 : uint64_t(1) << (bucket / subBuckets - 1);
}

void FrameTimeStats::add(uint64_t ns) noexcept
{
    ring_[next_] = ns;
    next_ = next_ + 1 == ring_.size() ? 0 : next_ + 1;
    const size_t bucket = bucketOf(ns);
    ++counts_[bucket];
    sums_[bucket] += ns;
    ++count_;
    totalNs_ += ns;
    maxNs_ = std::max(maxNs_, ns);
}

std::vector<uint64_t> FrameTimeStats::newest() const
{
    if (count_ <= ring_.size())
        return {ring_.begin(), ring_.begin() + ptrdiff_t(count_)};
    std::vector<uint64_t> frames(ring_.begin() + ptrdiff_t(next_), ring_.end());
    frames.insert(frames.end(), ring_.begin(), ring_.begin() + ptrdiff_t(next_));
    return frames;
}

size_t FrameTimeStats::memoryBytes() const
{
    return sizeof *this + (ring_.capacity() + counts_.capacity() + sums_.capacity()) * sizeof(uint64_t);
}

FrameTimeFigures FrameTimeStats::figures() const
{
    if (count_ == 0)
        return {};
    FrameTimeFigures figures = count_ <= ring_.size() ? exactFigures() : histogramFigures();
    figures.frames = count_;
    figures.mean_ms = double((long double)totalNs_ / count_ / nsPerMs);
    figures.max_ms = double(maxNs_) / nsPerMs;
    return figures;
}

FrameTimeFigures FrameTimeStats::exactFigures() const
{
    std::vector<uint64_t> sorted = newest();
    std::sort(sorted.begin(), sorted.end());
    const uint64_t n = sorted.size();
    const auto at = [&](Share share) { return double(sorted[rankOf(n, share) - 1]) / nsPerMs; };
    const auto low = [&](Share share) {
        const uint64_t k = rankOf(n, share);
        long double sum = 0;
        for (uint64_t i = n - k; i < n; ++i)
            sum += sorted[i];
        return lowFps(k, sum);
    };
    return percentilesAndLows(at, low, true);
}

FrameTimeFigures FrameTimeStats::histogramFigures() const
{
    const uint64_t n = count_;
    // The middle of the bucket that holds the frame of that rank, never above
    // the largest frame seen.
    const auto at = [&](Share share) {
        const uint64_t rank = rankOf(n, share);
        uint64_t seen = 0;
        for (size_t b = 0; b < bucketCount; ++b) {
            seen += counts_[b];
            if (seen >= rank) {
                const double middle = double(bucketLow(b)) + double(bucketWidth(b) - 1) / 2.0;
                return std::min(middle, double(maxNs_)) / nsPerMs;
            }
        }
        return double(maxNs_) / nsPerMs;
    };
    // Whole buckets from the top; of the bucket the count ends in, its mean
    // frame for each frame still wanted.
    const auto low = [&](Share share) {
        const uint64_t k = rankOf(n, share);
        uint64_t wanted = k;
        long double sum = 0;
        for (size_t b = bucketCount; b-- > 0 && wanted > 0;) {
            if (counts_[b] == 0)
                continue;
            const uint64_t taken = std::min(wanted, counts_[b]);
            sum += taken == counts_[b] ? (long double)sums_[b] : (long double)sums_[b] / counts_[b] * taken;
            wanted -= taken;
        }
        return lowFps(k, sum);
    };
    return percentilesAndLows(at, low, false);
}
