/*
 * Tests how RunChecks findings become an exit status, per-error lines on a stream, a summary line,
 * a reset message and a check_frames block in the results record. Each test calls prepare on a
 * fresh RunChecks, then feeds it errorFound, checkCompared and gpuResetSeen calls before reading
 * the outcome. CheckErrorLines writes only when polled, so the stream tests poll after the feeds
 * and rewind the temporary file to read back what was written.
 */
#include "scores/check_report.h"
#include "scores/results_record.h"
#include "tests/support/child_process.h"
#include "tests/support/results_schema.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>

namespace {

// A reset wins over errors, errors over how the run ended otherwise.
TEST(CheckReport, ExitStatusCountsResetThenErrors)
{
    // Each row holds the run's own status, whether a reset was seen, the error count and the
    // expected exit status. With status 0, one or five errors both give 3. A reset gives 4
    // whatever the status or error count.
    const struct {
        int status;
        bool reset;
        int errors;
        int expected;
    } cases[] = {
        {0, false, 0, 0}, {1, false, 0, 1}, {0, false, 1, 3}, {0, false, 5, 3},
        {0, true, 0, 4},  {0, true, 2, 4},  {1, true, 0, 4},
    };
    for (const auto& c : cases) {
        RunChecks checks;
        checks.prepare();
        for (int i = 0; i < c.errors; ++i)
            checks.errorFound(1.0 + i, 1);
        if (c.reset)
            checks.gpuResetSeen(7.0);
        EXPECT_EQ(exitStatusWithChecks(c.status, checks), c.expected)
            << c.status << " " << c.reset << " " << c.errors;
    }
}

// Each error reaches the stream once, in order, however the polls fall;
// errors past the ones kept one by one still get their line.
TEST(CheckReport, ErrorLinesAreWrittenOnceEach)
{
    RunChecks checks;
    checks.prepare();
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    CheckErrorLines lines(checks, stream);
    lines.poll();
    checks.errorFound(12.34, 1);
    checks.errorFound(20.0, 4096);
    lines.poll();
    lines.poll();
    // Starting at 2 counts the two errors already found, so the loop brings the total to exactly
    // errorCapacity; the next call goes one past what is kept.
    for (size_t i = 2; i < RunChecks::errorCapacity; ++i)
        checks.errorFound(30.0, 2);
    checks.errorFound(40.0, 3); // one more than is kept
    lines.poll();

    std::rewind(stream);
    std::vector<std::string> written;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, stream))
        written.emplace_back(buffer);
    std::fclose(stream);
    // There is one line per error, capacity plus the extra one. The last line carries only its
    // number, 16385, so errorCapacity is 16384 here, and no time or pixel count is written for it.
    ASSERT_EQ(written.size(), RunChecks::errorCapacity + 1);
    // The time is printed to one decimal, so 12.34 becomes 12.3. Pixel is singular for 1 and
    // plural for 2 and 4096.
    EXPECT_EQ(written[0], "Tuftrun: rendering error 1: the check frame at 12.3 s differs from the first in 1 pixel.\n");
    EXPECT_EQ(written[1],
              "Tuftrun: rendering error 2: the check frame at 20.0 s differs from the first in 4096 pixels.\n");
    EXPECT_EQ(written.back(), "Tuftrun: rendering error 16385.\n");
}

// Beside a progress line each error line first clears it.
TEST(CheckReport, ErrorLinesClearTheProgressLineFirst)
{
    RunChecks checks;
    checks.prepare();
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // The third argument is the text written before each error line; carriage return plus
    // erase-to-end-of-line wipes a progress line already on the terminal.
    CheckErrorLines lines(checks, stream, "\r\033[K");
    checks.errorFound(1.0, 2);
    lines.poll();
    std::rewind(stream);
    char buffer[256] = {};
    ASSERT_NE(std::fgets(buffer, sizeof buffer, stream), nullptr);
    std::fclose(stream);
    EXPECT_STREQ(buffer,
                 "\r\033[KTuftrun: rendering error 1: the check frame at 1.0 s differs from the first in 2 pixels.\n");
}

TEST(CheckReport, SummaryAndResetTexts)
{
    RunChecks checks;
    checks.prepare();
    EXPECT_EQ(checkSummaryLine(checks), "");
    for (int i = 0; i < 7; ++i)
        checks.checkCompared();
    checks.errorFound(20.06, 3);
    checks.errorFound(30.0, 1);
    // Two of the seven compared frames differed, and the first error time, 20.06, is shown to one
    // decimal as 20.1.
    EXPECT_EQ(checkSummaryLine(checks), "Tuftrun: 2 of 7 check frames differed from the first (first at 20.1 s): the "
                                        "GPU rendered wrong pixels.");
    checks.gpuResetSeen(12.4);
    // The reset at 12.4 s is shown in whole seconds; rfind from position 0 only checks that the
    // message begins with this sentence.
    EXPECT_EQ(gpuResetMessage(checks).rfind("The GPU was reset by its driver after 12 s.", 0), 0u);
}

// The record carries the checks of a Stability Test that drew them, and
// nothing about them otherwise; a record with them passes the schema.
TEST(CheckReport, RecordHasCheckFramesOnlyWhereTheyWereDrawn)
{
    const std::string dir = testsupport::makeTempDir("check-record");
    // Only run mode 2 with a nonzero interval gets a check_frames block. Interval 0 or run mode 1
    // leaves it out, even though checks and an error were recorded.
    const struct {
        int runMode;
        int intervalS;
        bool present;
    } cases[] = {{2, 10, true}, {2, 0, false}, {1, 10, false}};
    for (const auto& c : cases) {
        RunSettings settings;
        settings.setDefaults(2);
        settings.command_line.run_mode = c.runMode;
        settings.applyCommandLine();
        settings.check_interval_s = c.intervalS;
        RunStats stats;
        SystemSummary summary;
        FrameRecorder frames{64, 4};
        RunChecks checks;
        checks.prepare();
        for (int i = 0; i < 3; ++i)
            checks.checkCompared();
        checks.errorFound(20.5, 17);
        checks.gpuResetSeen(25.0);
        ResultsInputs inputs{settings, stats, summary, frames, RunEnding::GpuReset, {}, std::nullopt};
        inputs.checks = &checks;
        const std::string path = dir + "/run.json";
        std::string error;
        ASSERT_TRUE(writeResultsRecord(path, inputs, error)) << error;
        EXPECT_EQ(testsupport::resultsSchemaProblems(path), "");
        const nlohmann::json r = nlohmann::json::parse(testsupport::readFile(path));
        EXPECT_EQ(r["run"]["ended"], "gpu_reset");
        ASSERT_EQ(r.contains("check_frames"), c.present) << c.runMode << " " << c.intervalS;
        if (c.present)
            EXPECT_EQ(r["check_frames"], nlohmann::json::parse(R"({"interval_s": 10, "checks": 3, "errors": 1,
                "first_error_s": 20.5, "error_pixels": [{"t_s": 20.5, "pixels": 17}]})"));
    }
    std::filesystem::remove_all(dir);
}

} // namespace
