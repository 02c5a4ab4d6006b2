/*
 * Tests runEndNote, which gives the text telling how a Benchmarking run was stopped, and
 * runEnding, which sorts an ending into a RunEnding for the run's record. Both take the run
 * settings, the run statistics and the window's quit cause, and runEndNote also takes a signal
 * number. The tables treat a default RunStats as a run that is neither finished nor has a scene
 * ready.
 */
#include "app/run_end_note.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using Cause = MainWindow::QuitCause;

// The cause chooses the words in parentheses, and for Signal the signal number names it. RunEnded
// and None give an empty note.
TEST(RunEndNote, SaysByWhatABenchmarkingRunWasStoppedBeforeItsLimit)
{
    RunSettings settings;
    settings.run_mode = 1;
    RunStats stopped;
    const struct {
        Cause cause;
        int signal;
        const char* note;
    } cases[] = {
        {Cause::Escape, 0, "Tuftrun: the run was ended before its limit (Escape)."},
        {Cause::WindowClosed, 0, "Tuftrun: the run was ended before its limit (window closed)."},
        {Cause::MenuExit, 0, "Tuftrun: the run was ended before its limit (File > Exit)."},
        {Cause::Signal, SIGTERM, "Tuftrun: the run was ended before its limit (SIGTERM)."},
        {Cause::Signal, SIGINT, "Tuftrun: the run was ended before its limit (SIGINT)."},
        {Cause::Signal, SIGHUP, "Tuftrun: the run was ended before its limit (SIGHUP)."},
        {Cause::Moved, 0, "Tuftrun: the run was ended before its limit (window moved)."},
        {Cause::Minimized, 0, "Tuftrun: the run was ended before its limit (window minimised)."},
        {Cause::DisplayChanged, 0, "Tuftrun: the run was ended before its limit (display changed)."},
        // The program's own end (no scene: told already) and no end at all.
        {Cause::RunEnded, 0, ""},
        {Cause::None, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        // Only the Signal rows pass a nonzero signal, so the number is checked only where the
        // cause needs it.
        EXPECT_EQ(runEndNote(settings, stopped, c.cause, c.signal), c.note);
    }
}

// A finished run gives no note even after Escape, and run_mode 2 gives none even for SIGTERM.
TEST(RunEndNote, NothingToSayForAFinishedRunOrAStabilityTest)
{
    RunSettings settings;
    settings.run_mode = 1;
    RunStats finished;
    finished.finished.store(true);
    EXPECT_EQ(runEndNote(settings, finished, Cause::Escape, 0), "");
    settings.run_mode = 2;
    RunStats stability;
    EXPECT_EQ(runEndNote(settings, stability, Cause::Escape, 0), "");
    EXPECT_EQ(runEndNote(settings, stability, Cause::Signal, SIGTERM), "");
}

} // namespace

namespace {

// The rows fix an order of checks. A run with no scene is an Error whatever the cause, and a
// finished one is a Limit even after Escape. A Signal cause is a Signal, and any other stopping
// cause, including Moved, is User.
TEST(RunEnding, NamesHowTheRunEndedForItsRecord)
{
    RunSettings benchmark;
    benchmark.run_mode = 1;
    RunSettings stability;
    stability.run_mode = 2;
    RunStats noScene;
    RunStats running;
    running.scene_ready.store(true);
    RunStats finished;
    finished.scene_ready.store(true);
    finished.finished.store(true);
    const struct {
        const RunSettings& settings;
        const RunStats& stats;
        Cause cause;
        RunEnding ending;
    } cases[] = {
        {benchmark, finished, Cause::RunEnded, RunEnding::Limit},
        {benchmark, finished, Cause::Escape, RunEnding::Limit}, // the limit came first
        {benchmark, running, Cause::Escape, RunEnding::User},
        {benchmark, running, Cause::WindowClosed, RunEnding::User},
        {benchmark, running, Cause::Moved, RunEnding::User},
        {benchmark, running, Cause::Signal, RunEnding::Signal},
        {benchmark, noScene, Cause::RunEnded, RunEnding::Error},
        {benchmark, noScene, Cause::Signal, RunEnding::Error},
        {stability, running, Cause::MenuExit, RunEnding::User},
        {stability, running, Cause::Signal, RunEnding::Signal},
        {stability, noScene, Cause::RunEnded, RunEnding::Error},
    };
    for (const auto& c : cases) {
        // The cause is printed as its integer value, since no name function for QuitCause is used
        // here.
        SCOPED_TRACE(std::string(runEndingName(c.ending)) + " from cause " + std::to_string(int(c.cause)));
        EXPECT_EQ(runEnding(c.settings, c.stats, c.cause), c.ending);
    }
}

} // namespace
