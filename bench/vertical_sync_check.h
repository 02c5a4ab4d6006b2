#pragma once
#include <cstdio>

namespace Orvane_nsp {
class ovSwapIntervalReader;
}

// What a run says when the driver kept vertical sync on although the render
// window asked for a swap interval of 0.
inline constexpr const char* verticalSyncStillOnText =
    "Vertical sync could not be turned off: results may be capped by the display's refresh rate";

// Right after the render window is made current: the swap interval the driver
// applied goes to the trace log, and when it is not 0 the warning goes to the
// trace log and to `terminal` (stderr in the program; never a message box, so
// that an unattended run is not held up). An unknown interval (no context)
// warns of nothing. Returns the interval read.
int checkVerticalSyncOff(const Orvane_nsp::ovSwapIntervalReader& reader, FILE* terminal);
