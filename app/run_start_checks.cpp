/*
 * Decides whether a chosen run may start and records the contest timer check before it does. The
 * desktop and the timer answers come in as callables, so every caller that passes the same ones
 * gets the same outcome.
 */
#include "app/run_start_checks.h"

#include "scores/timer_sanity_check.h"
#include "ui/messages.h"

bool runCanStart(const RunSettings& settings, const DesktopQuery& desktopQuery)
{
    if (settings.isFullscreen() || !desktopQuery)
        return true;
    const std::optional<platform::DisplayMode> desktop = desktopQuery();
    if (!desktop)
        return true;
    // Example: a 1920x1080 desktop fits a 1280x720 window; a width of -1 turns into a huge
    // unsigned value and never fits.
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
    if (!settings.contestModeAsked())
        return;
    // Sane is stored first, so a windowed contest run or a Stability Test reads as 0 without the
    // check being made.
    stats.pre_run_timer_check.store(timerCheckSane);
    if (settings.isStabilityTest() || !settings.isFullscreen())
        return;
    if (!check) {
        stats.pre_run_timer_check.store(timerCheckNoConnection);
        return;
    }
    if (aboutToCheck)
        aboutToCheck();
    // Whatever the check answers, including -1 or 1, replaces the 0 stored above.
    stats.pre_run_timer_check.store(check());
}
