#pragma once

// A description of the machine in texts, for the score box, the score log and
// the overlay.
struct SystemSummary {
    static constexpr int textSize = 256;
    int msaa_samples = 0;
    int active_gpus = 0;
    char renderer[textSize] = {};
    char drivers[textSize] = {};
    char cpu[textSize] = {};
    char cpu_speed[textSize] = {};
    char system_memory[textSize] = {};
    char os[textSize] = {};
    int gpu_vendor_id = -1;
    int gpu_device_id = -1;
    int cpu_mhz = 0;
};
