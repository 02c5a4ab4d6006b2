#pragma once
#include "app/run_start_checks.h"
#include "ui/startup_dialog.h"
#include "ui/startup_dialog_services.h"

// Connects the startup dialog to the run-start checks that the direct start
// makes too, with the desktop and timer check they are to use, so that the
// dialog's "Go!" refuses and measures exactly as a start from the command line.
// The hidden timer button gets the same check.
void connectRunStartChecks(StartupDialogServices& services, DesktopQuery desktop, TimerCheck timerCheck,
                           RunStats& stats);

// The startup dialog for the whole choosing step. A chosen run can still fail
// to start after "Go!" (a full-screen mode the display does not have); the
// dialog is then shown again, with the choices the user made in it, so that
// there is something left to choose in.
class StartupChoice {
public:
    explicit StartupChoice(StartupDialogServices services);

    // Shows the dialog and returns how it ended (StartupGo: start the run).
    // Every showing after the first starts from the settings as they were
    // before the first, so that nothing written by an earlier "Go!" (a switch
    // ticked then, the window size clamped since) outlives the choice shown.
    int choose();

    StartupDialog& dialog() { return dialog_; }

private:
    RunSettings& settings_;
    const RunSettings before_;
    StartupDialog dialog_;
    bool shown_ = false;
};
