#pragma once
#include "records/run_settings.h"
#include "records/run_stats.h"
#include "records/system_summary.h"
#include "scores/validation_request.h"

#include <string>
#include <string_view>

// The score dialog's texts and rules, apart from its widgets, so that the
// unattended report prints the same lines the dialog shows.

// The five lines above the system information.
struct ScoreDialogLines {
    std::string title;      // "  Tuftrun v1.6.0  "
    std::string score;      // "[ SCORE: 12345 ovMarks ] - Time: 60000 ms"
    std::string validity;   // "Score VALID - Timer Sanity Check OK"
    std::string resolution; // "Resolution: 1280x1024 (FS) - MSAA: 4X"
    std::string frameRates; // "FPS: min=1  max=2  avg=3"
};
ScoreDialogLines scoreDialogLines(const RunSettings& settings, const RunStats& stats, const SystemSummary& summary);

// The dialog's lines and the system information, one per line, for a run
// where no window may wait for a person.
std::string scoreDialogReport(const RunSettings& settings, const RunStats& stats, const SystemSummary& summary);

// The caption, "Orvane Tuftrun", and the build line "Build: [DATE @ TIME]".
std::string scoreDialogCaption();
std::string scoreDialogBuildLine();

// The most characters the dialog reads from each entry.
inline constexpr int entryReadLimit = 126;

// Empty, or holding an "@" and only letters a-z and A-Z, digits, "@", "." and
// "-". Checks the very text that is sent.
bool emailAcceptable(std::string_view email);

// What the user typed, as read from the entries (at most 126 characters each).
struct ValidationEntries {
    std::string email;
    std::string name;
    std::string gpuz_id;
    std::string cpuz_id;
};

// The record of one request: the run, the machine and the entries (the name
// cut to 63 characters, the machine texts to 127).
ValidationData validationDataFor(const RunSettings& settings, const RunStats& stats, const SystemSummary& summary,
                                 const ValidationEntries& entries);
