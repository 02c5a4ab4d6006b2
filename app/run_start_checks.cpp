#include "app/run_start_checks.h"

#include "records/messages.h"

bool runCanStart(const RunSettings& settings, const DesktopQuery& desktopQuery)
{
    if (settings.fullscreen != 0 || !desktopQuery)
        return true;
    const std::optional<platform::DisplayMode> desktop = desktopQuery();
    if (!desktop)
        return true;
    if (unsigned(desktop->width) >= unsigned(settings.width) && unsigned(desktop->height) >= unsigned(settings.height))
        return true;
    showError("Could not start the benchmark in windowed mode:\n\rthe size of you desktop (%dx%d) is smaller than "
              "the benchmark required window size (%dx%d).\n\rPlease select another resolution.",
              desktop->width, desktop->height, settings.width, settings.height);
    return false;
}

void preRunTimerCheck(const RunSettings& settings, RunStats& stats, const TimerCheck& check,
                      const std::function<void()>& aboutToCheck)
{
    if (settings.contest_mode == 0)
        return;
    stats.pre_run_timer_check.store(0);
    if (settings.run_mode != 1 || settings.fullscreen != 1)
        return;
    if (!check) {
        stats.pre_run_timer_check.store(-1);
        return;
    }
    if (aboutToCheck)
        aboutToCheck();
    stats.pre_run_timer_check.store(check());
}
