/*
 * Hands the shared run-start checks to the startup dialog as callables bound to one desktop query,
 * timer check and stats record. It also shows the dialog again, with the settings put back, when a
 * run must be chosen anew.
 */
#include "app/startup_dialog_wiring.h"

void connectRunStartChecks(StartupDialogServices& services, DesktopQuery desktop, TimerCheck timerCheck,
                           RunStats& stats)
{
    services.runCanStart = [desktop](const RunSettings& settings) {
        return runCanStart(settings, desktop);
    };
    // `stats` is captured by reference, so it must outlive the services this lambda is stored in.
    services.preRunTimerCheck = [timerCheck, &stats](const RunSettings& settings,
                                                     const std::function<void()>& aboutToWait) {
        preRunTimerCheck(settings, stats, timerCheck, aboutToWait);
    };
    services.checkTimerSanity = timerCheck;
}

StartupChoice::StartupChoice(StartupDialogServices services)
    : settings_(services.settings), before_(services.settings), dialog_(std::move(services))
{
}

int StartupChoice::choose()
{
    if (shown_) {
        settings_ = before_;
        // "Go!" may still read "Please wait..." from the contest check.
        dialog_.applyLanguageToDialog();
    }
    shown_ = true;
    return dialog_.exec();
}
