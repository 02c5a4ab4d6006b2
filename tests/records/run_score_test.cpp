#include "records/run_score.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The figures a run leaves behind: a 60 s benchmark on a slow card draws
// 12345 frames (the final copy, taken when the limit is met); a 10000-frame
// benchmark takes 61234 ms. Each case says which figure is the score.
TEST(RunScore, EachKindOfRunScoresItsOwnFigure)
{
    struct Case {
        const char* name;
        int runMode;
        int timeBased;
        uint32_t frames, finalFrames, elapsedMs;
        uint32_t value;
        ScoreUnit unit;
    };
    const Case cases[] = {
        {"benchmark by time", 1, 1, 12345, 12345, 60012, 12345, ScoreUnit::OvMarks},
        {"benchmark by frames", 1, 0, 10000, 10000, 61234, 61234, ScoreUnit::Milliseconds},
        // Stopped before its limit: the final copy was never taken, so the
        // frames drawn so far are no score.
        {"benchmark by time, stopped early", 1, 1, 500, 0, 2400, 0, ScoreUnit::OvMarks},
        {"stability test", 2, 1, 9000, 0, 90000, 0, ScoreUnit::None},
        {"stability test by frames", 2, 0, 9000, 0, 90000, 0, ScoreUnit::None},
        // Any run mode but 1 is a Stability Test.
        {"unknown run mode", 3, 1, 9000, 9000, 90000, 0, ScoreUnit::None},
        {"run mode 0", 0, 1, 9000, 9000, 90000, 0, ScoreUnit::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSettings settings;
        settings.setDefaults(2);
        settings.run_mode = c.runMode;
        settings.time_based = c.timeBased;
        RunStats stats;
        stats.frames.store(c.frames);
        stats.final_frames.store(c.finalFrames);
        stats.elapsed_ms.store(c.elapsedMs);
        const RunScore score = runScore(settings, stats);
        EXPECT_EQ(score.value, c.value);
        EXPECT_EQ(score.unit, c.unit);
    }
}

} // namespace
