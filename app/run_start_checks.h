#pragma once
#include "records/run_settings.h"
#include "records/run_stats.h"
#include "platform/display_modes.h"

#include <cstdint>
#include <functional>
#include <optional>

// The two checks a chosen run passes before its window is made, shared by the
// startup dialog's "Go!" and the direct start from the command line, so that
// both refuse and measure alike.

// The timer sanity check: -1 no connection, 0 sane, 1 failed.
using TimerCheck = std::function<int32_t()>;
// The desktop's current display mode; none when it cannot be read.
using DesktopQuery = std::function<std::optional<platform::DisplayMode>()>;

// A windowed run must fit on the desktop; both sizes are compared as unsigned
// numbers, so a negative size never fits. A full-screen run, or a desktop whose
// size cannot be read, is not checked. A refusal is told to the user with the
// error box before this returns false.
bool runCanStart(const RunSettings& settings, const DesktopQuery& desktop);

// A contest run records whether the local clock can be trusted before it
// starts: 0 unless it is a full-screen benchmark, for which the timer check is
// made. `aboutToCheck` runs just before the check blocks the calling thread
// (the dialog shows its wait text then). No check to make reads as no
// connection (-1), never as a passed check.
void preRunTimerCheck(const RunSettings& settings, RunStats& stats, const TimerCheck& check,
                      const std::function<void()>& aboutToCheck = {});
