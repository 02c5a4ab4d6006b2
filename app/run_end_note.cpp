/*
 * Decides what the run's end is called: a terminal note for a Benchmarking run stopped before its
 * limit, and the RunEnding kind for the results record. Both read the run's finished and
 * scene-ready flags together with the main window's quit cause. causeText gives the cause's words,
 * with signalName naming three signals and numbering any other.
 */
#include "app/run_end_note.h"

#include "records/version.h"

#include <csignal>

namespace {

std::string signalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        // Any other signal is shown by its number, so signal 10 gives "signal 10".
        return "signal " + std::to_string(signal);
    }
}

std::string causeText(MainWindow::QuitCause cause, int signal)
{
    using Cause = MainWindow::QuitCause;
    switch (cause) {
    case Cause::Escape:
        return "Escape";
    case Cause::WindowClosed:
        return "window closed";
    case Cause::MenuExit:
        return "File > Exit";
    case Cause::Signal:
        return signalName(signal);
    case Cause::Moved:
        return "window moved";
    case Cause::Minimized:
        return "window minimised";
    case Cause::DisplayChanged:
        return "display changed";
    // These causes have no words, which keeps runEndNote silent for them.
    case Cause::None:
    case Cause::RunEnded:
        break;
    }
    return {};
}

} // namespace

std::string runEndNote(const RunSettings& settings, const RunStats& stats, MainWindow::QuitCause cause, int signal)
{
    if (settings.isStabilityTest() || stats.finished.load())
        return {};
    const std::string by = causeText(cause, signal);
    if (by.empty())
        return {};
    return std::string(productName) + ": the run was ended before its limit (" + by + ").";
}

RunEnding runEnding(const RunSettings& settings, const RunStats& stats, MainWindow::QuitCause cause)
{
    // This is checked first: with no scene ready, even a signal or a key counts as an error.
    if (!stats.scene_ready.load())
        return RunEnding::Error;
    // A finished Benchmarking run counts as the limit, whatever ended the loop afterwards. A
    // Stability Test never matches here and is classified by its cause.
    if (settings.isBenchmarking() && stats.finished.load())
        return RunEnding::Limit;
    switch (cause) {
    case MainWindow::QuitCause::Signal:
        return RunEnding::Signal;
    case MainWindow::QuitCause::None:
    case MainWindow::QuitCause::RunEnded:
        // The program closed the window without reaching a limit.
        return RunEnding::Error;
    default:
        return RunEnding::User;
    }
}
