#include "app/application.h"

#include "app/display_mode_guard.h"
#include "app/engine_session.h"
#include "app/instances.h"
#include "app/machine_description.h"
#include "app/main_window.h"
#include "app/run_start_checks.h"
#include "app/startup_dialog_wiring.h"
#include "bench/render_loop.h"
#include "bench/rendering_thread.h"
#include "engine/orvane.h"
#include "platform/display_modes.h"
#include "platform/scheduler.h"
#include "platform/termination_signals.h"
#include "records/command_line_warnings.h"
#include "records/messages.h"
#include "records/web_addresses.h"
#include "scores/score_report.h"
#include "ui/about_dialog.h"
#include "ui/language_table.h"
#include "ui/startup_dialog.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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

// The arguments the toolkit took for itself ("-platform NAME", "-display
// NAME", ...): `before` less what it left in `after`, in order.
std::vector<std::string> withoutToolkitArguments(const std::vector<std::string>& before, int argc, char** argv)
{
    std::vector<std::string> kept;
    int next = 1;
    for (const std::string& argument : before)
        if (next < argc && argument == argv[next]) {
            kept.push_back(argument);
            ++next;
        }
    return kept;
}

// Mistyped options would otherwise change nothing without a word; the run
// still starts from what the substring search found.
void warnAboutCommandLine(const std::vector<std::string>& arguments)
{
    for (const std::string& warning :
         commandLineWarnings(arguments, runSettings, platform::systemScheduler().processorCount()))
        std::fprintf(stderr, "tuftrun: warning: %s\n", warning.c_str());
    std::fflush(stderr);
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

// The timer sanity check against the run's score server.
int32_t checkScoreServerClock() { return precisionTimer.checkTimerSanity(runSettings.score_server); }

// Shows the startup dialog in the language of the active table (loaded here
// when empty) and returns how it ended.
int runStartupDialog()
{
    ensureLanguageTable();
    const std::unique_ptr<MsaaCapabilities> msaaCaps = engineMsaaCapabilities();
    StartupDialogServices services(runSettings, languageState());
    services.msaaCaps = msaaCaps.get();
    connectRunStartChecks(
        services, [] { return platform::displayModes().current(); },
        checkScoreServerClock, runStats);
    services.restartTimer = [] { precisionTimer.start(); };
    services.openAddress = openInShell;
    services.addresses = {web::homePage, web::secondSitePage};
    StartupDialog dialog(std::move(services));
    return dialog.exec();
}

// The result box or score dialog, the score log line, and the exit status.
int reportRun()
{
    reportRunResult(runSettings, runStats, abortReason, systemSummary, scoreLogFileName,
                    defaultContestReportSteps(checkScoreServerClock));
    return exitStatusForRun(runSettings, runStats);
}

// Everything from engine start-up to engine shutdown. Returns the exit status
// of an early end, or nothing when a run took place and is to be reported.
// The engine session, the display-mode guard, the window and the rendering
// thread are declared in that order, so that every return ends the thread,
// destroys the window, restores the display mode and shuts the engine down,
// in that order.
std::optional<int> runEngineSession()
{
    EngineSession engine(*Orvane_nsp::Orvane::getInstance(), [] { return furBenchmark.takeRenderWindow(); });
    buildSystemSummary();
    runSettings.applyCommandLine();

    if (runSettings.startup_dialog) {
        // The user chooses the run; anything but "Go!" ends the program.
        if (runStartupDialog() != StartupGo)
            return 0;
    } else {
        // Without the dialog the run starts from the command line, with the
        // checks of a direct start. A frame limit given there asks for a
        // frame-based run (the copy step alone never makes one, and the dialog
        // has a choice of its own).
        if (runSettings.max_frames != 0)
            runSettings.time_based = 0;
        if (!runCanStart(runSettings, [] { return platform::displayModes().current(); }))
            return 1;
        preRunTimerCheck(runSettings, runStats, checkScoreServerClock);
    }

    runSettings.clampWindowSize();

    bool displayModeChanged = false;
    DisplayModeGuard displayMode(platform::displayModes(), displayModeChanged);
    std::unique_ptr<MainWindow> window;
    if (runSettings.fullscreen) {
        window = createFullscreenWindow(displayModeChanged);
        if (!window) {
            displayMode.restore(); // the message is read on the desktop's own mode
            showError("Could not start the benchmark in full screen:\n\rthe display cannot be switched to %dx%d.\n\r"
                      "Please select another resolution.",
                      runSettings.width, runSettings.height);
            return 1;
        }
    } else {
        window = createWindowedWindow();
        if (!window) {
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
    Orvane_nsp::Orvane::getInstance()->killDummyRenderWindow();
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
        QApplication::exec();

    // Orderly stop: ask, wait, and only then take away the surface and the
    // engine (by leaving this scope).
    signalWatcher.reset();
    runStats.quit_requested.store(true);
    if (!thread->waitFor(renderingThreadWait)) {
        // The thread is still inside a frame (a slow card, or a software
        // renderer at a large size): leave without releasing anything it
        // uses, once the display is back and the report and score log are
        // written.
        Orvane_nsp::ovTraceMgr::getInstance()->logTrace(
            Orvane_nsp::OV_TRACE_LEVEL::Info,
            "the rendering thread did not stop within %d ms; leaving without releasing it",
            int(renderingThreadWait.count()));
        engine.abandon();
        // No destructor runs on this way out: the temperature log gets its
        // closing line here (after the sample line being written, if any).
        furBenchmark.closeTemperatureLogNow();
        displayMode.restore();
        clearLanguageTable();
        const int status = reportRun();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return std::nullopt;
}

} // namespace

int runApplication(int argc, char** argv)
{
    if (helpRequested(argc, argv)) {
        std::fputs(commandLineHelp(), stdout);
        return 0;
    }
    const std::string commandLine = commandLineText(argc, argv);
    setMessagesUnattended(commandLineHas(commandLine.c_str(), "/unattended"));
    std::vector<std::string> arguments(argv + 1, argv + argc);

    // Without a display the toolkit would abort; "/version" and the messages
    // still work on the terminal.
    std::unique_ptr<QApplication> app;
    if (platform::displayAvailable()) {
        app = std::make_unique<QApplication>(argc, argv);
        arguments = withoutToolkitArguments(arguments, argc, argv);
    }

    runSettings.setDefaults(platform::systemScheduler().processorCount());
    runSettings.parseCommandLine(commandLine.c_str());
    if (runSettings.version_only)
        return 0;
    warnAboutCommandLine(arguments);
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
    const std::optional<int> earlyEnd = runEngineSession();
    clearLanguageTable();
    if (earlyEnd)
        return *earlyEnd;
    return reportRun();
}
