#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// One check frame that differed from the run's first.
struct CheckError {
    double time_s = 0.0;   // real seconds from the start of the frame loop to the check frame
    uint64_t pixels = 0;   // pixels that differed from the first check frame
};

// What the run's own checks found: the check frames of a Stability Test and
// a GPU reset. Written by the rendering thread only; the main thread reads
// it during the run (the error lines on the terminal) and once the thread has
// ended, so the counts are atomics and an error's entry is complete before
// the count that shows it is published.
class RunChecks {
public:
    // Errors kept one by one; beyond them only the count grows. A card that
    // fails every check of a day-long run at the default interval stays
    // within it.
    static constexpr size_t errorCapacity = 16384;

    // Before the first frame (the run allocates nothing later).
    void prepare() { errors_.resize(errorCapacity); }

    // A check frame was compared (the first, the reference, counts too).
    void checkCompared() { checks_.store(checks_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    void errorFound(double timeS, uint64_t pixels)
    {
        const uint32_t count = errorCount_.load(std::memory_order_relaxed);
        if (count < errors_.size())
            errors_[count] = CheckError{timeS, pixels};
        errorCount_.store(count + 1, std::memory_order_release);
    }
    void gpuResetSeen(double timeS)
    {
        resetTime_s_.store(timeS, std::memory_order_relaxed);
        gpuReset_.store(true, std::memory_order_release);
    }

    uint32_t checks() const { return checks_.load(std::memory_order_acquire); }
    uint32_t errors() const { return errorCount_.load(std::memory_order_acquire); }
    // Error `index` (below min(errors(), errorCapacity)).
    const CheckError& error(size_t index) const { return errors_[index]; }
    size_t errorsKept() const
    {
        const size_t count = errors();
        return count < errors_.size() ? count : errors_.size();
    }
    bool gpuReset() const { return gpuReset_.load(std::memory_order_acquire); }
    double gpuResetTime_s() const { return resetTime_s_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> checks_{0};
    std::atomic<uint32_t> errorCount_{0};
    std::vector<CheckError> errors_;
    std::atomic<bool> gpuReset_{false};
    std::atomic<double> resetTime_s_{0.0};
};
