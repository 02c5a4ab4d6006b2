/*
 * Turns a finished run into its outputs: a score log line appended to a file, message boxes, and
 * for contest runs a timer check followed by the score dialog. reportRunResult drives the
 * sequence: it writes the log line first, then shows any abort errors of a contest run, then picks
 * the score box, the not-valid box or the dialog. ContestReportSteps lets the post-run check and
 * the dialog be replaced. defaultContestReportSteps puts the check behind a wait notice and uses
 * openScoreDialog, which prints the report to the terminal when no window may be shown.
 * exitStatusForRun maps the run's outcome to 0 or 1.
 */
#include "scores/score_report.h"

#include "platform/message_box.h"
#include "records/run_score.h"
#include "records/version.h"
#include "scores/score_dialog.h"
#include "scores/score_dialog_model.h"
#include "ui/messages.h"
#include "ui/wait_dialog.h"

#include <QApplication>

#include <cstdio>
#include <fstream>

namespace {

// Only exactly 1 reads as "Fullscreen"; every other value reads as "Windowed".
const char* modeText(int fullscreenRequested) { return fullscreenRequested == 1 ? "Fullscreen" : "Windowed"; }

// asctime's fixed layout with the closing newline as a blank:
// "Tue Jan  6 13:11:42 2009 ".
std::string dateText(std::time_t when)
{
    // Spelled out rather than strftime'd: the toolkit sets the user's locale,
    // and the log's dates are always English like asctime's.
    static constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    // localtime_r converts to local time into `local`, which starts zeroed.
    localtime_r(&when, &local);
    char text[64] = {};
    // The modulo keeps each table index in range. %2d pads the day like asctime does, so day 6
    // prints as " 6".
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d ", weekdays[local.tm_wday % 7],
                  months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

// The score figures and the machine, shared by every score message.
std::string scoreBody(const RunSettings& settings, const RunStats& stats, const SystemSummary& summary)
{
    // snprintf cuts the body at the buffer's size if the machine texts are long, so it never
    // writes past the buffer.
    char text[messageBufferSize] = {};
    const RunScore score = runScore(settings, stats);
    // The ovMarks body reports the run length in ms last; the ms body reports the frame count
    // first.
    if (score.unit == ScoreUnit::OvMarks) {
        std::snprintf(text, sizeof text,
                      "[ SCORE: %d ovMarks ]\n\r- FPS Min: %d\n\r- FPS Max: %d\n\r- FPS Avg: %d\n\r- Time: %d ms\n\r"
                      "- Res: %dx%d / MSAA: %dX\n\r- Renderer: %s\n\r- Active GPUs: %d\n\r- Drivers: %s\n\r"
                      "- CPU: %s\n\r- CPU Speed: %s\n\r- OS: %s",
                      int(score.value), stats.final_fps_min.load(), stats.final_fps_max.load(),
                      stats.final_fps_avg.load(), settings.max_time, settings.width, settings.height,
                      summary.msaa_samples, summary.renderer, summary.active_gpus, summary.drivers, summary.cpu,
                      summary.cpu_speed, summary.os);
    } else {
        std::snprintf(text, sizeof text,
                      "[ SCORE: %d ms ]\n\r- Frames: %d\n\r- FPS Min: %d\n\r- FPS Max: %d\n\r- FPS Avg: %d\n\r"
                      "- Res: %dx%d / MSAA: %dX\n\r- Renderer: %s\n\r- Active GPUs: %d\n\r- Drivers: %s\n\r"
                      "- CPU: %s\n\r- CPU Speed: %s\n\r- OS: %s",
                      int(score.value), settings.max_frames, stats.final_fps_min.load(),
                      stats.final_fps_max.load(), stats.final_fps_avg.load(), settings.width, settings.height,
                      summary.msaa_samples, summary.renderer, summary.active_gpus, summary.drivers, summary.cpu,
                      summary.cpu_speed, summary.os);
    }
    return text;
}

} // namespace

std::string scoreMessage(const RunSettings& settings, const RunStats& stats, const SystemSummary& summary)
{
    char head[256] = {};
    // The head is the name and version, then the mode line, then a blank line, all with "\n\r"
    // line ends like the body.
    std::snprintf(head, sizeof head, "%s v%d.%d.%d\n\r%s Score.\n\r\n\r", productName, versionMajor, versionMinor,
                  versionPatch, modeText(settings.fullscreen_requested));
    return head + scoreBody(settings, stats, summary);
}

std::string timerCheckMessage(TimerCheckResult result, const RunSettings& settings, const RunStats& stats,
                              const SystemSummary& summary)
{
    char head[256] = {};
    // timerCheckNoConnection selects the "must be connected" text. Any other value, including
    // timerCheckFailed, selects the "check failed" text.
    std::snprintf(head, sizeof head,
                  result == timerCheckNoConnection
                      ? "%s v%d.%d.%d\n\rCould not check timer sanity.\n\rYou must be connected to internet.\n\r"
                        "Score NOT VALID.\n\r\n\r"
                      : "%s v%d.%d.%d\n\rTimer sanity check failed.\n\rScore NOT VALID.\n\r\n\r",
                  productName, versionMajor, versionMinor, versionPatch);
    return head + scoreBody(settings, stats, summary);
}

std::string scoreLogLine(int score, bool timeBased, int runLength, int width, int height, int msaaSamples,
                         int fullscreenRequested, std::time_t when)
{
    char line[256] = {};
    // runLength is printed as DurationInMs for a time-based run and as Frames otherwise. dateText
    // ends in a blank, so that blank sits just before the closing bracket.
    std::snprintf(line, sizeof line,
                  timeBased ? "[Score=%d] - [DurationInMs=%d] - [Resolution=%dx%d] - [MSAA=%dX] - [Mode=%s] - "
                              "%s %d.%d.%d - [Date=%s]"
                            : "[Score=%d] - [Frames=%d] - [Resolution=%dx%d] - [MSAA=%dX] - [Mode=%s] - "
                              "%s %d.%d.%d - [Date=%s]",
                  score, runLength, width, height, msaaSamples, modeText(fullscreenRequested), productName,
                  versionMajor, versionMinor, versionPatch, dateText(when).c_str());
    return line;
}

void appendScoreLog(const char* fileName, int score, bool timeBased, int runLength, int width, int height,
                    int msaaSamples, int fullscreenRequested)
{
    // A null file name writes no line at all.
    if (!fileName)
        return;
    // Append mode adds to the end of the file, creating it if it is missing. Binary mode writes
    // the "\r\n" exactly as given, with no line-end translation.
    std::ofstream file(fileName, std::ios::app | std::ios::binary);
    if (!file)
        return;
    const std::string line =
        scoreLogLine(score, timeBased, runLength, width, height, msaaSamples, fullscreenRequested, std::time(nullptr));
    // The log's lines end in CR LF, as they always have.
    file << line << "\r\n";
    // The flush puts the line in the file before reportRunResult goes on to any box that waits on
    // the user.
    file.flush();
}

namespace {

TimerCheckResult checkBehindWaitNotice(const std::function<TimerCheckResult()>& timerCheck)
{
    // Painted before the check blocks this thread; gone when it returns.
    std::unique_ptr<WaitDialog> notice;
    // qobject_cast yields null when there is no instance or only a QCoreApplication, so the notice
    // appears only where widgets can be shown.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        notice = std::make_unique<WaitDialog>();
        notice->showNow();
    }
    // An empty check counts as no connection. The notice is destroyed when this function returns,
    // after the check has finished.
    return timerCheck ? timerCheck() : timerCheckNoConnection;
}

// The score dialog, modal and without owner. With /unattended, or once the
// process has been told to end, no window may wait for a person: its lines go
// to the terminal instead, and no validation id is fetched.
void openScoreDialog(const RunSettings& settings, const RunStats& stats, const SystemSummary& summary)
{
    // Any one of the three conditions sends the dialog's lines to stdout instead. stdout is
    // flushed so the report appears even if the process ends soon afterwards.
    if (settings.unattended || platform::modalWindowsEnded() ||
        !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const std::string report = scoreDialogReport(settings, stats, summary);
        std::fwrite(report.data(), 1, report.size(), stdout);
        std::fflush(stdout);
        return;
    }
    // The dialog's network and browser services are bound to the run's own score server.
    ScoreDialog dialog(settings, stats, summary, systemScoreDialogServices(settings.score_server));
    dialog.exec();
}

} // namespace

ContestReportSteps defaultContestReportSteps(std::function<TimerCheckResult()> timerCheck)
{
    // The check function is moved into the lambda, so the returned steps still hold it after the
    // caller's copy is gone.
    return {[check = std::move(timerCheck)] { return checkBehindWaitNotice(check); }, openScoreDialog};
}

int reportRunResult(const RunSettings& settings, const RunStats& stats, const AbortReason& abort,
                    const SystemSummary& summary, const char* logFileName, const ContestReportSteps& steps)
{
    // A run that is not Benchmarking writes no log line, shows no box and scores 0.
    if (!settings.isBenchmarking())
        return 0;

    // The record comes first, before anything waits on the user: a box left
    // open, a session that ends or a kill must not lose the line.
    const bool timeBased = settings.isTimeBased();
    // The score is computed once and used both for the log line and for the return value.
    const int score = int(runScore(settings, stats).value);
    appendScoreLog(logFileName, score, timeBased, timeBased ? settings.max_time : settings.max_frames, settings.width,
                   settings.height, summary.msaa_samples, settings.fullscreen_requested);

    // Each abort flag that is set shows its own error box, in this order. Several flags can
    // therefore show several boxes, one after another.
    if (settings.isContestRun()) {
        if (abort.invalid_desktop_size.load())
            showError("Benchmark aborted!\n\rInvalid desktop size detected.\n\rBye...");
        if (abort.desktop_changed.load())
            showError("Benchmark aborted!\n\rHey cheater, don't try to change desktop res during benchmarking.\n\rBye...");
        if (abort.minimized.load())
            showError("Benchmark aborted!\n\rDo not try to minimize the window during benchmarking.\n\rBye...");
        if (abort.moved.load())
            showError("Benchmark aborted!\n\rDo not move the window during benchmarking.\n\rBye...");
    }

    // An unfinished run, or one with show_score off, shows nothing here, but its log line was
    // already written above.
    if (stats.finished.load() && settings.show_score) {
        if (settings.isContestRun()) {
            // A missing check step is treated as no connection, which leads to the not-valid box.
            const TimerCheckResult check = steps.postRunTimerCheck ? steps.postRunTimerCheck() : timerCheckNoConnection;
            if (check == timerCheckNoConnection || check == timerCheckFailed) {
                showInfo("%s", timerCheckMessage(check, settings, stats, summary).c_str());
            } else if (stats.pre_run_timer_check.load() == timerCheckSane) {
                if (steps.openScoreDialog)
                    steps.openScoreDialog(settings, stats, summary);
            }
            // A check before the run that failed or found no server leaves
            // the score without a box: it was never going to be valid.
        } else {
            // A Benchmarking run that is not a contest run gets the plain score box, with no timer
            // check.
            showInfo("%s", scoreMessage(settings, stats, summary).c_str());
        }
    }
    return score;
}

int exitStatusForRun(const RunSettings& settings, const RunStats& stats)
{
    // For Benchmarking runs the status depends on reaching the limit; for Stability Test runs it
    // depends only on whether the scene came up.
    if (settings.isBenchmarking())
        return stats.finished.load() ? 0 : 1;
    return stats.scene_ready.load() ? 0 : 1;
}
