#pragma once
#include <string>

namespace Orvane_nsp {
class ovHardwareCaps;
}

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

extern SystemSummary systemSummary;

// Fills `systemSummary` from the engine's hardware answers and, when the run
// settings allow it, shows the driver-slowdown warning if one is due.
void buildSystemSummary();

// The description itself, from `caps` (none: every answer empty or 0, the ids
// left as they are) and the renderer's multisample count. Texts longer than a
// field are cut, never overflowed. Returns whether the driver-slowdown warning
// is due.
bool describeMachine(SystemSummary& summary, const Orvane_nsp::ovHardwareCaps* caps, int msaaSamples);

// The driver-slowdown warning's text.
std::string driverSlowdownWarningText();
