#pragma once
#include "app/run_start_checks.h"
#include "ui/startup_dialog_services.h"

// Connects the startup dialog to the run-start checks that the direct start
// makes too, with the desktop and timer check they are to use, so that the
// dialog's "Go!" refuses and measures exactly as a start from the command line.
// The hidden timer button gets the same check.
void connectRunStartChecks(StartupDialogServices& services, DesktopQuery desktop, TimerCheck timerCheck,
                           RunStats& stats);
