#pragma once
#include <atomic>
#include <cstdint>

// The run's figures and state flags. Written by the rendering thread (unless
// said otherwise); the main thread reads them once the thread has ended or its
// wait has run out, so every field is atomic and a late read is still defined.
struct RunStats {
    std::atomic<uint32_t> elapsed_ms{0};
    std::atomic<uint32_t> frames{0};
    std::atomic<uint32_t> last_time_ms{0};
    std::atomic<uint32_t> window_frames{0};
    std::atomic<uint32_t> window_ms{0};

    std::atomic<int32_t> current_fps{0};
    std::atomic<int32_t> fps_min{10000};
    std::atomic<int32_t> fps_max{0};
    std::atomic<int32_t> fps_avg{0};
    std::atomic<int32_t> final_fps_min{0};
    std::atomic<int32_t> final_fps_max{0};
    std::atomic<int32_t> final_fps_avg{0};
    std::atomic<uint32_t> final_frames{0};

    std::atomic<float> start_temperature{0.0f};
    std::atomic<float> end_temperature{0.0f};

    std::atomic<bool> quit_requested{false}; // main thread -> rendering thread
    std::atomic<bool> scene_ready{false};    // rendering thread -> window
    std::atomic<bool> rendering{false};      // rendering thread -> window
    std::atomic<bool> end_reached{false};
    std::atomic<bool> finished{false};

    // Contest data, written by the main thread before the rendering thread starts.
    std::atomic<int32_t> start_desktop_width{0};
    std::atomic<int32_t> start_desktop_height{0};
    std::atomic<int32_t> pre_run_timer_check{0};
};
