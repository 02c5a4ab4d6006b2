#pragma once
#include <atomic>

// Why a contest Benchmarking run was cut short. Each flag is 0 until set to 1
// and never cleared; both threads set them.
struct AbortReason {
    std::atomic<int> invalid_desktop_size{0};
    std::atomic<int> desktop_changed{0};
    std::atomic<int> minimized{0};
    std::atomic<int> moved{0};
};
