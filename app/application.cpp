#include "app/application.h"

#include "app/abort_reason.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/run_settings.h"
#include "app/system_summary.h"
#include "bench/fur_benchmark.h"
#include "bench/precision_timer.h"
#include "bench/render_loop.h"
#include "bench/rendering_thread.h"
#include "bench/run_stats.h"
#include "engine/orvane.h"
#include "platform/display_modes.h"
#include "platform/scheduler.h"
#include "platform/termination_signals.h"
#include "scores/score_report.h"
#include "app/web_addresses.h"
#include "ui/about_dialog.h"
#include "ui/language_table.h"
#include "ui/startup_dialog.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

AbortReason abortReason;
RunStats runStats;
// The scene the rendering thread draws. It reads the settings and the figures
// it is given, never the globals themselves.
FurBenchmark furBenchmark(runSettings, runStats, systemSummary);

namespace {

constexpr auto renderingThreadWait = std::chrono::milliseconds(1000);
constexpr int exposeWaitMs = 5000;

bool helpRequested(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

void placeProcess()
{
    platform::Scheduler& scheduler = platform::systemScheduler();
    // Failures stay silent: a mask or priority the system refuses leaves the
    // process as it was.
    scheduler.setProcessAffinityMask(runSettings.app_cpu_affinity);
    scheduler.setProcessPriorityClass(runSettings.app_process_priority);
    scheduler.setCurrentThreadPriority(runSettings.app_thread_priority);
}

// A windowed run must fit on the desktop (compared unsigned, so a negative
// size never fits).
bool windowFitsDesktop()
{
    auto desktop = platform::displayModes().current();
    if (!desktop)
        return true;
    if (unsigned(desktop->width) < unsigned(runSettings.width) ||
        unsigned(desktop->height) < unsigned(runSettings.height)) {
        showError("Could not start the benchmark in windowed mode:\n\rthe size of you desktop (%dx%d) is smaller than "
                  "the benchmark required window size (%dx%d).\n\rPlease select another resolution.",
                  desktop->width, desktop->height, runSettings.width, runSettings.height);
        return false;
    }
    return true;
}

// ---- startup dialog wiring ----
// Shows the startup dialog in the language of the active table (loaded here
// when empty) and returns how it ended.
int runStartupDialog()
{
    ensureLanguageTable();
    const std::unique_ptr<MsaaCapabilities> msaaCaps = engineMsaaCapabilities();
    StartupDialogServices services;
    services.msaaCaps = msaaCaps.get();
    services.currentDisplayMode = [] { return platform::displayModes().current(); };
    services.restartTimer = [] { precisionTimer.start(); };
    services.openAddress = openInShell;
    services.checkTimerSanity = [] { return precisionTimer.checkTimerSanity(); };
    services.addresses = {web::homePage, web::scoreList, web::secondSitePage};
    StartupDialog dialog(std::move(services));
    return dialog.exec();
}
// ---- end of startup dialog wiring ----

} // namespace

int runApplication(int argc, char** argv)
{
    if (helpRequested(argc, argv)) {
        std::fputs(commandLineHelp(), stdout);
        return 0;
    }
    const std::string commandLine = commandLineText(argc, argv);
    setMessagesUnattended(commandLineHas(commandLine.c_str(), "/unattended"));

    // Without a display the toolkit would abort; "/version" and the messages
    // still work on the terminal.
    std::unique_ptr<QApplication> app;
    if (platform::displayAvailable())
        app = std::make_unique<QApplication>(argc, argv);

    runSettings.setDefaults(platform::systemScheduler().processorCount());
    runSettings.parseCommandLine(commandLine.c_str());
    if (runSettings.version_only)
        return 0;
    if (runSettings.malformed_score_server) {
        showError("Could not start the benchmark:\n\r\"%s\" is not a valid score server address.\n\r"
                  "Give it as /score_server=HOST or /score_server=HOST:PORT (a host name or IPv4 address, "
                  "a port from 1 to 65535).",
                  runSettings.malformed_score_server->c_str());
        return 1;
    }
    if (!app) {
        showError("Could not open a display.\n\rTuftrun renders into a window: run it in an X11 or Wayland session "
                  "(DISPLAY or WAYLAND_DISPLAY set), or under a virtual X server such as xvfb-run.");
        return 1;
    }

    placeProcess();
    Orvane_nsp::Orvane* engine = Orvane_nsp::Orvane::getInstance();
    engine->startup(nullptr);
    buildSystemSummary();
    runSettings.applyCommandLine();

    if (runSettings.startup_dialog) {
        // The user chooses the run; anything but "Go!" ends the program.
        if (runStartupDialog() != StartupGo) {
            engine->shutdown(nullptr);
            clearLanguageTable();
            return 0;
        }
    } else {
        // Without the dialog the run starts from the command line, with the
        // checks of a direct start. A frame limit given there asks for a
        // frame-based run (the copy step alone never makes one, and the dialog
        // has a choice of its own).
        if (runSettings.max_frames != 0)
            runSettings.time_based = 0;
        if (runSettings.fullscreen == 0 && !windowFitsDesktop()) {
            engine->shutdown(nullptr);
            return 1;
        }
        if (runSettings.contest_mode != 0) {
            runStats.pre_run_timer_check.store(0);
            if (runSettings.run_mode == 1 && runSettings.fullscreen == 1)
                runStats.pre_run_timer_check.store(precisionTimer.checkTimerSanity());
        }
    }

    runSettings.clampWindowSize();

    bool displayModeChanged = false;
    std::unique_ptr<MainWindow> window;
    if (runSettings.fullscreen) {
        window = createFullscreenWindow(displayModeChanged);
        if (!window) {
            if (displayModeChanged)
                platform::displayModes().restore();
            engine->shutdown(nullptr);
            showError("Could not start the benchmark in full screen:\n\rthe display cannot be switched to %dx%d.\n\r"
                      "Please select another resolution.",
                      runSettings.width, runSettings.height);
            return 1;
        }
    } else {
        window = createWindowedWindow();
        if (!window) {
            engine->shutdown(nullptr);
            showError("Could not create the %dx%d benchmark window.", runSettings.width, runSettings.height);
            return 1;
        }
    }
    if (runSettings.contest_mode != 0) {
        if (auto desktop = platform::displayModes().current()) {
            runStats.start_desktop_width.store(desktop->width);
            runStats.start_desktop_height.store(desktop->height);
        }
    }
    engine->killDummyRenderWindow();
    // From here until the event loop ends, Ctrl+C and kill end the run like
    // Escape: the display mode is restored and the run is reported.
    auto signalWatcher = std::make_unique<platform::TerminationSignalWatcher>([&window] { window->requestQuit(); });
    window->showAboutDialog = [](QWidget* owner) { runAboutDialog(owner); };
    window->requestScreenshot = [] { furBenchmark.requestScreenshot(); };

    // Rendering starts once the surface is on screen; a window that never
    // shows (no compositor answer) still gets its run after the wait.
    window->waitUntilExposed(exposeWaitMs);

    QueuedMainWindowLink link(window.get());
    RenderLoop loop({runSettings, runStats, abortReason, furBenchmark, link, precisionTimer, platform::displayModes(),
                     platform::systemScheduler()});
    auto thread = std::make_unique<RenderingThread>([&loop] { loop.run(); });

    if (!window->quitRequested())
        app->exec();

    // Orderly stop: ask, wait, and only then take away the surface and the engine.
    signalWatcher.reset();
    runStats.quit_requested.store(true);
    const bool threadEnded = thread->waitFor(renderingThreadWait);
    if (threadEnded) {
        thread.reset();
        window.reset();
    }
    if (displayModeChanged)
        platform::displayModes().restore();
    if (threadEnded) {
        engine->shutdown(furBenchmark.takeRenderWindow());
    }
    clearLanguageTable();

    reportRunResult();
    const int status = exitStatusForRun(runSettings, runStats);
    if (!threadEnded) {
        // The thread is still inside a frame (a slow card, or a software
        // renderer at a large size): leave without releasing anything it uses.
        // The report and the score log are already written.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
