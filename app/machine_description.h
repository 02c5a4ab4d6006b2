#pragma once
#include "records/system_summary.h"

#include <string>

namespace Orvane_nsp {
class ovHardwareCaps;
}

// Fills the program's `systemSummary` from the engine's hardware answers and,
// when the run settings allow it, shows the driver-slowdown warning if one is due.
void buildSystemSummary();

// The description itself, from `caps` (none: every answer empty or 0, the ids
// left as they are) and the renderer's multisample count. Texts longer than a
// field are cut, never overflowed. Returns whether the driver-slowdown warning
// is due.
bool describeMachine(SystemSummary& summary, const Orvane_nsp::ovHardwareCaps* caps, int msaaSamples);

// The driver-slowdown warning's text.
std::string driverSlowdownWarningText();
