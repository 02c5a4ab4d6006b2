#pragma once
#include "app/main_window.h"
#include "records/run_settings.h"
#include "records/run_stats.h"
#include "scores/results_record.h"

#include <string>

// The terminal's one line about a Benchmarking run that was stopped before its
// limit, saying by what ("Tuftrun: the run was ended before its limit
// (Escape)."). Empty when there is nothing to say: the run reached its limit,
// it was a Stability Test, or the program ended it itself (no scene), which
// has been told already. `signal` is the signal's number when `cause` is one.
std::string runEndNote(const RunSettings& settings, const RunStats& stats, MainWindow::QuitCause cause, int signal);

// How the run ended, for its results record: the limit (a finished
// Benchmarking run), the user (a key, the close box, the menu, a broken
// contest rule), a signal, or an error (no scene, so no run).
RunEnding runEnding(const RunSettings& settings, const RunStats& stats, MainWindow::QuitCause cause);
