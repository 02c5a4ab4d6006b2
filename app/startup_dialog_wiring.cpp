#include "app/startup_dialog_wiring.h"

void connectRunStartChecks(StartupDialogServices& services, DesktopQuery desktop, TimerCheck timerCheck,
                           RunStats& stats)
{
    services.runCanStart = [desktop](const RunSettings& settings) {
        return runCanStart(settings, desktop);
    };
    services.preRunTimerCheck = [timerCheck, &stats](const RunSettings& settings,
                                                     const std::function<void()>& aboutToWait) {
        preRunTimerCheck(settings, stats, timerCheck, aboutToWait);
    };
    services.checkTimerSanity = timerCheck;
}
