#include "app/application.h"

#include "app/display_mode_guard.h"
#include "app/engine_session.h"
#include "app/instances.h"
#include "app/machine_description.h"
#include "app/main_window.h"
#include "app/offscreen_session.h"
#include "app/run_end_note.h"
#include "app/run_progress.h"
#include "app/run_start_checks.h"
#include "app/startup_dialog_wiring.h"
#include "bench/render_loop.h"
#include "bench/rendering_thread.h"
#include "engine/orvane.h"
#include "engine/ov_egl_context.h"
#include "platform/clock.h"
#include "platform/display_connection.h"
#include "platform/display_modes.h"
#include "platform/message_box.h"
#include "platform/scheduler.h"
#include "platform/termination_signals.h"
#include "records/command_line_warnings.h"
#include "records/version.h"
#include "records/web_addresses.h"
#include "scores/check_report.h"
#include "scores/frame_log.h"
#include "scores/results_record.h"
#include "scores/score_report.h"
#include "scores/stability_summary.h"
#include "ui/about_dialog.h"
#include "ui/language_table.h"
#include "ui/messages.h"
#include "ui/startup_dialog.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr auto renderingThreadWait = std::chrono::milliseconds(1000);
constexpr int exposeWaitMs = 5000;
// How often the progress line asks whether its second is up; the line itself
// keeps to whole seconds.
constexpr int progressPollMs = 250;

bool argumentGiven(int argc, char** argv, std::initializer_list<const char*> spellings)
{
    for (int i = 1; i < argc; ++i)
        for (const char* spelling : spellings)
            if (std::strcmp(argv[i], spelling) == 0)
                return true;
    return false;
}

constexpr const char* noDisplayMessage =
    "Could not open a display.\n\rTuftrun renders into a window: run it in an X11 or Wayland session "
    "(DISPLAY or WAYLAND_DISPLAY set), or under a virtual X server such as xvfb-run; "
    "or add /offscreen to render without any window or display server.";

// While the toolkit starts: a platform it cannot bring up (a display that went
// away since it was probed, a platform plugin that is not installed) is fatal
// inside the toolkit, which would abort. That is the same as no display at
// all, and ends the same way.
QtMessageHandler toolkitHandler = nullptr;
void onToolkitStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const auto pass = [&](QtMsgType passedType) {
        if (toolkitHandler)
            toolkitHandler(passedType, context, message);
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    };
    if (type != QtFatalMsg) {
        pass(type);
        return;
    }
    pass(QtCriticalMsg);
    std::fputs((platform::plainLineBreaks(noDisplayMessage) + "\n").c_str(), stderr);
    std::fflush(nullptr);
    std::_Exit(1);
}

// The toolkit's application object, or none when no display answers. The
// probe's own connection stays open until the toolkit has made its own, so
// that an X server which resets when its last client leaves (Xvfb without
// -noreset, xvfb-run) does not reset under the toolkit's connection.
std::unique_ptr<QApplication> openToolkit(int& argc, char** argv)
{
    const std::unique_ptr<platform::DisplayConnection> probe = platform::connectToDisplay();
    if (!probe)
        return nullptr;
    toolkitHandler = qInstallMessageHandler(onToolkitStartMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(toolkitHandler);
    return app;
}

// "/list_gpus": one line per EGL device, in the order "/gpu=" would count
// them.
void printGpuList(std::FILE* out)
{
    const std::vector<Orvane_nsp::ovEglDeviceInfo> devices = Orvane_nsp::ovListEglDevices();
    if (devices.empty())
        std::fputs("No EGL devices: the EGL library cannot enumerate devices (EGL_EXT_device_enumeration).\n", out);
    for (const Orvane_nsp::ovEglDeviceInfo& device : devices) {
        const std::string renderer = device.renderer.empty() ? "(no OpenGL context)" : device.renderer;
        std::fprintf(out, "%d: %s%s, PCI %s, DRM node %s\n", device.index, renderer.c_str(),
                     device.software ? " [software]" : "", device.pciIds.empty() ? "-" : device.pciIds.c_str(),
                     device.drmNode.empty() ? "-" : device.drmNode.c_str());
    }
    std::fflush(out);
}

// What a SIGINT, SIGTERM or SIGHUP does at this point of the program's life;
// nothing until the run's window exists.
std::function<void(int signal)> signalReaction;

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

// The startup dialog in the language of the active table (loaded here when
// empty), wired to the program's checks; `msaaCaps` must outlive it.
std::unique_ptr<StartupChoice> makeStartupChoice(const MsaaCapabilities* msaaCaps)
{
    ensureLanguageTable();
    StartupDialogServices services(runSettings, languageState());
    services.msaaCaps = msaaCaps;
    connectRunStartChecks(
        services, [] { return platform::displayModes().current(); },
        checkScoreServerClock, runStats);
    services.restartTimer = [] { precisionTimer.start(); };
    services.openAddress = openInShell;
    services.addresses = {web::homePage, web::secondSitePage};
    return std::make_unique<StartupChoice>(std::move(services));
}

// The run's figures for the progress line, once it renders. Every one is an
// atomic the rendering thread keeps anyway.
std::optional<ProgressFigures> runProgressFigures()
{
    if (!runStats.rendering.load() && runStats.frames.load() == 0)
        return std::nullopt;
    ProgressFigures figures;
    figures.elapsedMs = runStats.elapsed_ms.load();
    figures.frames = runStats.frames.load();
    figures.currentFps = runStats.current_fps.load();
    figures.fpsSampled = runStats.fps_max.load() > 0; // a sample is at least one frame
    figures.temperature = furBenchmark.publishedTemperature().latest();
    return figures;
}

// When the run was set going: the results record's start for a run whose
// first frame never came.
std::chrono::system_clock::time_point runRequestedAt = std::chrono::system_clock::now();

void printLine(std::FILE* stream, const std::string& line)
{
    if (line.empty())
        return;
    std::fputs((line + "\n").c_str(), stream);
    std::fflush(stream);
}

// The frame log, when "/frame_log=" asked for one. It lives until the
// process ends: a rendering thread that outlives the stop wait still holds it.
std::unique_ptr<FrameLog> frameLog;

void openFrameLog()
{
    if (runSettings.frame_log_path.empty())
        return;
    std::string error;
    frameLog = FrameLog::open(runSettings.frame_log_path, frameLogHeader(systemSummary), error);
    if (frameLog)
        frameRecorder.setSink(frameLog.get());
    else
        printLine(stderr, "tuftrun: could not write the frame log to " + runSettings.frame_log_path + ": " + error +
                              "; the run goes on without it");
}

// Writes the frame log's last rows and puts it in place.
void finishFrameLog()
{
    if (!frameLog)
        return;
    std::string error;
    if (!frameLog->finish(error))
        printLine(stderr, "tuftrun: could not write the frame log to " + runSettings.frame_log_path + ": " + error);
    else if (const uint64_t lost = frameLog->rowsDropped())
        printLine(stderr, "tuftrun: the frame log lost " + std::to_string(lost) +
                              " rows: the disk could not keep up with the frames");
}

// The results record, when "/results=" asked for one; a file that cannot be
// written is said on stderr and changes nothing else.
void writeResults(const ResultsInputs& inputs)
{
    if (runSettings.results_path.empty())
        return;
    std::string error;
    if (!writeResultsRecord(runSettings.results_path, inputs, error))
        printLine(stderr, "tuftrun: could not write the results to " + runSettings.results_path + ": " + error);
}

// The score log line, the frame log and the results record, the result box
// or score dialog, the Stability Test's summary, and the exit status. The
// terminal hears first how a stopped Benchmarking run was stopped; both
// records are written before anything waits on the user.
int reportRun(MainWindow::QuitCause cause, int signal)
{
    printLine(stderr, runEndNote(runSettings, runStats, cause, signal));
    finishFrameLog();
    // The run's count against its clock's own reading over the same span
    // (to the start of its last loop turn): they part only where the cap
    // applied.
    if (frameRecorder.begun())
        printLine(stderr, cappedDurationNote(runStats.elapsed_ms.load(), runStats.last_time_ms.load()));

    ResultsInputs results{runSettings,        runStats, systemSummary, frameRecorder,
                          runEnding(runSettings, runStats, cause), runRequestedAt, std::nullopt};
    results.checks = &runChecks;
    if (runChecks.gpuReset())
        results.ended = RunEnding::GpuReset;
    writeResults(results);
    ContestReportSteps steps = defaultContestReportSteps(checkScoreServerClock);
    if (!runSettings.results_path.empty()) {
        // The check after a contest run comes once the record is safe; the
        // record is written again with its answer.
        steps.postRunTimerCheck = [check = steps.postRunTimerCheck, &results] {
            const TimerCheckResult result = check();
            results.postRunTimerCheck = result;
            writeResults(results);
            return result;
        };
    }
    reportRunResult(runSettings, runStats, abortReason, systemSummary, scoreLogFileName, steps);
    // Every log is written by now: the reset's message may wait on the user.
    if (runChecks.gpuReset())
        showError("%s", gpuResetMessage(runChecks).c_str());
    printLine(stderr, checkSummaryLine(runChecks));

    const FrameTimeFigures frameTimes = frameRecorder.cpu().figures();
    StabilitySummary summary = stabilitySummaryOf(runStats, furBenchmark.publishedTemperature().highest());
    if (frameTimes.frames > 0)
        summary.lows = StabilitySummary::Lows{frameTimes.low_1_fps, frameTimes.low_0_1_fps};
    reportStabilitySummary(runSettings, runStats, summary, stdout);

    // The frame-time figures follow the run's own lines on stdout; a result
    // box on the screen keeps its text as it is and gets none.
    const bool resultBoxShown = runSettings.isBenchmarking() && runStats.finished.load() && runSettings.show_score;
    if (runSettings.unattended || !resultBoxShown)
        printLine(stdout, frameTimeLine(frameTimes));
    return exitStatusWithChecks(exitStatusForRun(runSettings, runStats), runChecks);
}

// What a run writes to the terminal while it goes on, from the main thread:
// the progress line and each rendering error as it is found, both polled on
// a timer. end() stops both and ends the progress line, before anything else
// reaches the terminal; the last error lines come with the final poll once
// the rendering thread has stopped.
class RunTerminalLines {
public:
    RunTerminalLines()
        : progress_(runSettings, platform::systemClock(), runProgressFigures, ProgressLine::standardError()),
          errorLines_(runChecks, stderr, progress_.enabled() ? "\r\033[K" : "")
    {
        if (progress_.enabled()) {
            QObject::connect(&progressTimer_, &QTimer::timeout, [this] { progress_.poll(); });
            progressTimer_.start(progressPollMs);
        }
        // Only check frames find errors: a run without them has nothing to
        // poll for (the final poll after the run still runs).
        if (runSettings.checksFrames()) {
            QObject::connect(&errorLinesTimer_, &QTimer::timeout, [this] { errorLines_.poll(); });
            errorLinesTimer_.start(progressPollMs);
        }
    }
    RunTerminalLines(const RunTerminalLines&) = delete;
    RunTerminalLines& operator=(const RunTerminalLines&) = delete;

    void end()
    {
        errorLinesTimer_.stop();
        progressTimer_.stop();
        progress_.end();
    }
    CheckErrorLines& errorLines() { return errorLines_; }

private:
    ProgressLine progress_;
    QTimer progressTimer_;
    CheckErrorLines errorLines_;
    QTimer errorLinesTimer_;
};

// How the run ended, for its report.
struct RunEnd {
    MainWindow::QuitCause cause = MainWindow::QuitCause::None;
    int signal = 0;
};

// The orderly stop once the event loop has ended: ask the rendering thread,
// wait, and close the temperature log. A thread still inside a frame (a slow
// card, or a software renderer at a large size) is left behind: the process
// ends here, once the display is back and the report and score log are
// written, without releasing anything it uses.
void stopRendering(RenderingThread& thread, EngineSession& engine, DisplayModeGuard* displayMode, const RunEnd& end,
                   CheckErrorLines& errorLines)
{
    runStats.quit_requested.store(true);
    const bool stopped = thread.waitFor(renderingThreadWait);
    errorLines.poll(); // those found in the last moments
    // The run's figures are final now: the temperature log gets its closing
    // line before anything can wait on the user.
    furBenchmark.closeTemperatureLogNow();
    if (stopped)
        return;
    Orvane_nsp::ovTraceMgr::getInstance()->logTrace(
        Orvane_nsp::OV_TRACE_LEVEL::Info, "the rendering thread did not stop within %d ms; leaving without releasing it",
        int(renderingThreadWait.count()));
    engine.abandon();
    if (displayMode)
        displayMode->restore();
    clearLanguageTable();
    const int status = reportRun(end.cause, end.signal);
    std::fflush(nullptr);
    std::_Exit(status);
}

// Main thread, from the window's making until the event loop ends: Ctrl+C
// and kill end the run like Escape, through `target`'s quit request. The
// watcher is made here, once a run has something to end, and lives on until
// the process ends, so that a signal during the report still ends the
// program the orderly way.
template <typename QuitTarget>
void quitOnSignals(QuitTarget& target, RunEnd& end, std::unique_ptr<platform::TerminationSignalWatcher>& signalWatcher)
{
    signalReaction = [&target, &end](int signal) {
        if (end.signal == 0)
            end.signal = signal;
        target.requestQuit(MainWindow::QuitCause::Signal);
    };
    if (!signalWatcher)
        signalWatcher = std::make_unique<platform::TerminationSignalWatcher>([](int signal) {
            if (signalReaction)
                signalReaction(signal);
        });
}

// The run's frame loop and the rendering thread that runs it, started with
// the frame log open. Made and destroyed on the main thread; the loop reaches
// the main thread only through `link`. Declared after the window, the
// display-mode guard and the engine session, so that it goes first.
class RenderingRun {
public:
    explicit RenderingRun(MainWindowLink& link)
        : loop_({runSettings, runStats, abortReason, furBenchmark, link, precisionTimer, platform::displayModes(),
                 platform::systemScheduler(), &frameRecorder, &runChecks})
    {
        openFrameLog();
        runRequestedAt = std::chrono::system_clock::now();
        thread_ = std::make_unique<RenderingThread>([this] { loop_.run(); });
    }
    RenderingRun(const RenderingRun&) = delete;
    RenderingRun& operator=(const RenderingRun&) = delete;

    RenderingThread& thread() { return *thread_; }

private:
    RenderLoop loop_;
    std::unique_ptr<RenderingThread> thread_;
};

// Main thread, once the event loop has ended: the progress line ends before
// anything else reaches the terminal (the note on a stopped run, errors, the
// score text); from here on a signal finds the run over and its files
// written, and only closes what waits on the user (the result box, the score
// dialog); then the rendering thread is asked to stop and awaited, before
// the caller takes away the surface and the engine by leaving its scope.
void endRun(RunTerminalLines& terminal, RenderingRun& rendering, EngineSession& engine, DisplayModeGuard* displayMode,
            MainWindow::QuitCause cause, RunEnd& end)
{
    terminal.end();
    signalReaction = [](int) { platform::endModalWindows(); };
    end.cause = cause;
    stopRendering(rendering.thread(), engine, displayMode, end, terminal.errorLines());
}

// The settings of an off-screen run: the command line's, less what needs a
// window.
void applyOffscreenSettings()
{
    runSettings.applyCommandLine();
    if (runSettings.isFullscreen()) {
        printLine(stderr, "tuftrun: warning: /fullscreen is not used with /offscreen: the run has no window");
        runSettings.fullscreen = 0;
        runSettings.fullscreen_requested = 0;
    }
    if (runSettings.max_frames != 0)
        runSettings.time_based = 0;
    // No desktop to fit in: any size the engine can draw is a run.
    runSettings.clampWindowSize();
}

// A run with no window and no display server ("/offscreen"): the engine's
// context comes from EGL and draws into an off-screen target of the run's
// size; everything else - limits, score, logs, results, temperatures - is the
// windowed run's. Started from the command line only. Returns as
// runEngineSession does.
std::optional<int> runOffscreenSession(std::unique_ptr<platform::TerminationSignalWatcher>& signalWatcher, RunEnd& end)
{
    EngineSession engine(*Orvane_nsp::Orvane::getInstance(), [] { return furBenchmark.takeRenderWindow(); }, true);
    buildSystemSummary();
    applyOffscreenSettings();

    OffscreenTarget target(runSettings.msaa, runSettings.gl3_context);
    if (!target.valid()) {
        showError("Could not create the %dx%d off-screen target.", runSettings.width, runSettings.height);
        return 1;
    }
    Orvane_nsp::Orvane::getInstance()->killDummyRenderWindow();
    quitOnSignals(target, end, signalWatcher);

    OffscreenLink link(target);
    RenderingRun rendering(link);
    RunTerminalLines terminal;
    // F9 has no window to come from: pictures are taken on a clock instead.
    QTimer screenshotTimer;
    if (runSettings.screenshot_every_s > 0) {
        QObject::connect(&screenshotTimer, &QTimer::timeout, [] { furBenchmark.requestScreenshot(); });
        screenshotTimer.start(std::chrono::seconds(runSettings.screenshot_every_s));
    }

    if (!target.quitRequested())
        QCoreApplication::exec();

    screenshotTimer.stop();
    endRun(terminal, rendering, engine, nullptr, target.quitCause(), end);
    return std::nullopt;
}

// Main thread, before any window: the startup dialog, or without it the
// checks of a start from the command line. The exit status when no run is to
// take place; `startupChoice` keeps the dialog for a second choice.
std::optional<int> chooseRun(std::unique_ptr<StartupChoice>& startupChoice, const MsaaCapabilities* msaaCaps)
{
    if (runSettings.startup_dialog) {
        // The user chooses the run; anything but "Go!" ends the program.
        startupChoice = makeStartupChoice(msaaCaps);
        if (startupChoice->choose() != StartupGo)
            return 0;
        return std::nullopt;
    }
    // Without the dialog the run starts from the command line, with the
    // checks of a direct start. A frame limit given there asks for a
    // frame-based run (the copy step alone never makes one, and the dialog
    // has a choice of its own).
    if (runSettings.max_frames != 0)
        runSettings.time_based = 0;
    if (!runCanStart(runSettings, [] { return platform::displayModes().current(); }))
        return 1;
    preRunTimerCheck(runSettings, runStats, checkScoreServerClock);
    return std::nullopt;
}

// Main thread: the run's window, full screen or not. A full-screen size the
// display refuses goes back to the dialog when there is one. The exit status
// when no window comes.
std::optional<int> createRunWindow(std::unique_ptr<MainWindow>& window, DisplayModeGuard& displayMode,
                                   bool& displayModeChanged, StartupChoice* startupChoice)
{
    while (!window) {
        runSettings.clampWindowSize();
        if (runSettings.fullscreen) {
            window = createFullscreenWindow(displayModeChanged);
            if (window)
                break;
            displayMode.restore(); // the message is read on the desktop's own mode
            showError("Could not start the benchmark in full screen:\n\rthe display cannot be switched to %dx%d.\n\r"
                      "Please select another resolution.",
                      runSettings.width, runSettings.height);
            // From the dialog there is another resolution to select: back to
            // it, with the user's choices. A start from the command line ends.
            if (!startupChoice)
                return 1;
            if (startupChoice->choose() != StartupGo)
                return 0;
        } else {
            window = createWindowedWindow();
            if (!window) {
                showError("Could not create the %dx%d benchmark window.", runSettings.width, runSettings.height);
                return 1;
            }
        }
    }
    return std::nullopt;
}

// Contest mode watches the desktop's size from the run's start.
void noteStartDesktop()
{
    if (!runSettings.contestModeAsked())
        return;
    if (auto desktop = platform::displayModes().current()) {
        runStats.start_desktop_width.store(desktop->width);
        runStats.start_desktop_height.store(desktop->height);
    }
}

// Everything from engine start-up to engine shutdown, on the main thread.
// Returns the exit status of an early end, or nothing when a run took place
// and is to be reported (with how it ended in `end`). The engine session, the
// display-mode guard, the window and the rendering run are declared in that
// order, so that every return ends the thread, destroys the window, restores
// the display mode and shuts the engine down, in that order.
std::optional<int> runEngineSession(std::unique_ptr<platform::TerminationSignalWatcher>& signalWatcher,
                                    RunEnd& end)
{
    EngineSession engine(*Orvane_nsp::Orvane::getInstance(), [] { return furBenchmark.takeRenderWindow(); });
    buildSystemSummary();
    runSettings.applyCommandLine();

    const std::unique_ptr<MsaaCapabilities> msaaCaps =
        runSettings.startup_dialog ? engineMsaaCapabilities() : nullptr;
    std::unique_ptr<StartupChoice> startupChoice;
    if (const std::optional<int> status = chooseRun(startupChoice, msaaCaps.get()))
        return status;

    bool displayModeChanged = false;
    DisplayModeGuard displayMode(platform::displayModes(), displayModeChanged);
    std::unique_ptr<MainWindow> window;
    if (const std::optional<int> status = createRunWindow(window, displayMode, displayModeChanged, startupChoice.get()))
        return status;
    startupChoice.reset();
    noteStartDesktop();
    Orvane_nsp::Orvane::getInstance()->killDummyRenderWindow();
    quitOnSignals(*window, end, signalWatcher);
    window->showAboutDialog = [](QWidget* owner) { runAboutDialog(owner); };
    window->requestScreenshot = [] { furBenchmark.requestScreenshot(); };

    // Rendering starts once the surface is on screen; a window that never
    // shows (no compositor answer) still gets its run after the wait.
    window->waitUntilExposed(exposeWaitMs);

    QueuedMainWindowLink link(window.get());
    RenderingRun rendering(link);
    RunTerminalLines terminal;

    if (!window->quitRequested())
        QApplication::exec();

    endRun(terminal, rendering, engine, &displayMode, window->quitCause(), end);
    return std::nullopt;
}

} // namespace

int runApplication(int argc, char** argv)
{
    if (argumentGiven(argc, argv, {"--help", "-h"})) {
        std::fputs(commandLineHelp(), stdout);
        return 0;
    }
    // The GNU spelling is for scripts: the version on stdout, no window.
    if (argumentGiven(argc, argv, {"--version"})) {
        std::printf("%s v%d.%d.%d\n", productName, versionMajor, versionMinor, versionPatch);
        return 0;
    }
    const std::string commandLine = commandLineText(argc, argv);
    // Off screen nothing can be shown: every message goes to the terminal.
    const bool offscreen = commandLineHas(commandLine.c_str(), "/offscreen");
    setMessagesUnattended(offscreen || commandLineHas(commandLine.c_str(), "/unattended"));
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (commandLineHas(commandLine.c_str(), "/list_gpus")) {
        printGpuList(stdout);
        return 0;
    }

    // Without a display the toolkit would abort; "/version" and the messages
    // still work on the terminal. Off screen it needs none: it runs on its EGL
    // platform with no screen, and only its non-window parts are used.
    std::unique_ptr<QApplication> app;
    if (offscreen) {
        // The settings come first here: the device is chosen before the
        // toolkit starts, since its platform opens the EGL display as it
        // starts. Every message goes to the terminal anyway.
        runSettings.setDefaults(platform::systemScheduler().processorCount());
        runSettings.parseCommandLine(commandLine.c_str());
        std::string error;
        if (!runSettings.version_only && !Orvane_nsp::ovUseOffscreenPlatform(runSettings.gpu, error)) {
            warnAboutCommandLine(arguments);
            showError("Could not start the benchmark off screen:\n\r%s.", error.c_str());
            return 1;
        }
        if (!runSettings.version_only)
            app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = openToolkit(argc, argv);
        if (app)
            arguments = withoutToolkitArguments(arguments, argc, argv);
        runSettings.setDefaults(platform::systemScheduler().processorCount());
        runSettings.parseCommandLine(commandLine.c_str());
    }
    // "/version": the version box (on the terminal alone when nothing may be
    // shown), and nothing else.
    if (runSettings.version_only) {
        showInfo("%s v%d.%d.%d", productName, versionMajor, versionMinor, versionPatch);
        return 0;
    }
    warnAboutCommandLine(arguments);
    if (!offscreen && runSettings.gpu >= 0)
        printLine(stderr, "tuftrun: warning: /gpu is used with /offscreen only: in a window the driver chooses the GPU "
                          "(DRI_PRIME=1 for Mesa, __NV_PRIME_RENDER_OFFLOAD=1 for NVIDIA)");
    if (runSettings.malformed_score_server) {
        showError("Could not start the benchmark:\n\r\"%s\" is not a valid score server address.\n\r"
                  "Give it as /score_server=HOST or /score_server=HOST:PORT (a host name or IPv4 address, "
                  "a port from 1 to 65535).",
                  runSettings.malformed_score_server->c_str());
        return 1;
    }
    if (!app) {
        showError("%s", noDisplayMessage);
        return 1;
    }

    placeProcess();
    std::unique_ptr<platform::TerminationSignalWatcher> signalWatcher;
    RunEnd end;
    const std::optional<int> earlyEnd =
        runSettings.offscreen ? runOffscreenSession(signalWatcher, end) : runEngineSession(signalWatcher, end);
    clearLanguageTable();
    if (earlyEnd)
        return *earlyEnd;
    return reportRun(end.cause, end.signal);
}
