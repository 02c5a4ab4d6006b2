#pragma once
#include <atomic>

namespace thermal {

// Hands the newest value from one writer thread to one reader thread without
// a lock and without either side ever waiting: three slots, one the writer
// fills, one the reader holds, one in between that they swap with a single
// atomic exchange each. The reader sees the last complete value, never half
// of one; values in between that it did not take are simply replaced.
template <typename T>
class LatestReading {
public:
    // Writer thread.
    void publish(const T& value)
    {
        slots_[back_] = value;
        back_ = middle_.exchange(back_ | fresh, std::memory_order_acq_rel) & slotMask;
    }

    // Reader thread: the newest value published, or T{} before the first.
    const T& take()
    {
        if (middle_.load(std::memory_order_relaxed) & fresh)
            front_ = middle_.exchange(front_, std::memory_order_acq_rel) & slotMask;
        return slots_[front_];
    }

private:
    static constexpr unsigned fresh = 4;
    static constexpr unsigned slotMask = 3;
    T slots_[3]{};
    std::atomic<unsigned> middle_{1};
    unsigned back_ = 0;  // the writer's
    unsigned front_ = 2; // the reader's
};

} // namespace thermal
