/*
 * Picks a run's score: none outside Benchmarking, frames when time-based, otherwise elapsed
 * milliseconds.
 */
#include "records/run_score.h"

RunScore runScore(const RunSettings& settings, const RunStats& stats)
{
    if (!settings.isBenchmarking())
        return {};
    if (settings.isTimeBased())
        return {stats.final_frames.load(), ScoreUnit::OvMarks};
    return {stats.elapsed_ms.load(), ScoreUnit::Milliseconds};
}
