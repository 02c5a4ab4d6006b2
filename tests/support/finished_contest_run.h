#pragma once
#include "records/run_settings.h"
#include "records/run_stats.h"
#include "records/system_summary.h"

#include <cstdio>

namespace testsupport {

// A finished time-based full-screen run of 60 s at 1280x1024 with 12345
// frames, on a described machine: the run the score report, the score dialog
// and the validation request are all given. Each field holds a value no
// default would give, so a figure taken from the wrong place shows.
struct FinishedContestRun {
    FinishedContestRun()
    {
        settings.setDefaults(2);
        settings.applyCommandLine();
        settings.time_based = 1;
        settings.max_time = 60000;
        settings.width = 1280;
        settings.height = 1024;
        settings.fullscreen_requested = 1;
        stats.finished.store(true);
        stats.final_frames.store(12345);
        stats.final_fps_min.store(180);
        stats.final_fps_max.store(230);
        stats.final_fps_avg.store(205);
        stats.start_temperature.store(61.9f);
        stats.end_temperature.store(78.2f);
        summary.msaa_samples = 4;
        summary.active_gpus = 1;
        summary.gpu_vendor_id = 4318;
        summary.gpu_device_id = 1234;
        summary.cpu_mhz = 3000;
        std::snprintf(summary.renderer, sizeof summary.renderer, "llvmpipe (LLVM 15.0.6, 256 bits)");
        std::snprintf(summary.drivers, sizeof summary.drivers, "4.5 (Compatibility Profile) Mesa 22.3.6");
        std::snprintf(summary.cpu, sizeof summary.cpu, "AMD EPYC 7B13");
        std::snprintf(summary.cpu_speed, sizeof summary.cpu_speed, "3000 MHz");
        std::snprintf(summary.system_memory, sizeof summary.system_memory, "16384 MB");
        std::snprintf(summary.os, sizeof summary.os, "Debian GNU/Linux 12 (bookworm)");
    }

    RunSettings settings;
    RunStats stats;
    SystemSummary summary;
};

} // namespace testsupport
