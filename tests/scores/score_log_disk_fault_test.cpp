// The score log on a disk that refuses it: a full file system (the log's name
// points at /dev/full), a folder that cannot exist (its parent is a regular
// file) and a read-only file system. The report goes on, the score and the
// exit status are those of the run, and a log that already existed keeps
// its bytes.
#include "scores/score_report.h"
#include "tests/support/child_process.h"
#include "tests/support/message_recorder.h"
#include "tests/support/scratch_mount.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

struct ScoreLogDiskFault : testing::Test {
    RunSettings settings;
    RunStats stats;
    AbortReason abort;
    SystemSummary summary;
    std::string dir = testsupport::makeTempDir("score-log-fault");

    void SetUp() override
    {
        settings.setDefaults(2);
        settings.applyCommandLine();
        stats.final_frames.store(4321);
        stats.final_fps_min.store(60);
        stats.final_fps_max.store(80);
        stats.final_fps_avg.store(72);
        stats.finished.store(true);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The report of a finished time-based run into `logPath`: its score, and
    // the one box that tells it.
    void expectReportGoesOn(const std::string& logPath)
    {
        testsupport::MessageRecorder recorder;
        EXPECT_EQ(reportRunResult(settings, stats, abort, summary, logPath.c_str(), ContestReportSteps{}), 4321);
        ASSERT_EQ(recorder.boxes().size(), 1u);
        EXPECT_NE(recorder.boxes()[0].text.find("[ SCORE: 4321 ovMarks ]"), std::string::npos);
        EXPECT_EQ(exitStatusForRun(settings, stats), 0);
    }
};

} // namespace

TEST_F(ScoreLogDiskFault, FullFileSystem)
{
    const std::string log = dir + "/" + scoreLogFileName;
    std::filesystem::create_symlink("/dev/full", log);
    expectReportGoesOn(log);
    // Nothing replaced the name with a file of its own.
    EXPECT_TRUE(std::filesystem::is_symlink(log));
}

TEST_F(ScoreLogDiskFault, FolderThatCannotExist)
{
    const std::string notAFolder = dir + "/plain-file";
    std::ofstream(notAFolder) << "kept";
    expectReportGoesOn(notAFolder + "/" + scoreLogFileName);
    EXPECT_EQ(testsupport::readFile(notAFolder), "kept");
}

TEST_F(ScoreLogDiskFault, ReadOnlyFileSystemKeepsTheOldLog)
{
    testsupport::ScratchMount mount(dir, 64 * 1024);
    if (!mount.available())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.why();
    const std::string log = mount.path() + "/" + scoreLogFileName;
    appendScoreLog(log.c_str(), 1, true, 1000, 320, 240, 0, 0);
    const std::string before = testsupport::readFile(log);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(mount.makeReadOnly());
    expectReportGoesOn(log);
    EXPECT_EQ(testsupport::readFile(log), before);
}

// A file system that fills up while the log grows: every line that reached
// the disk before stays as it was.
TEST_F(ScoreLogDiskFault, FilledFileSystemKeepsTheOldLines)
{
    testsupport::ScratchMount mount(dir, 16 * 1024);
    if (!mount.available())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.why();
    const std::string log = mount.path() + "/" + scoreLogFileName;
    appendScoreLog(log.c_str(), 1, true, 1000, 320, 240, 0, 0);
    appendScoreLog(log.c_str(), 2, true, 1000, 320, 240, 0, 0);
    const std::string before = testsupport::readFile(log);
    mount.fill();
    expectReportGoesOn(log);
    const std::string after = testsupport::readFile(log);
    EXPECT_EQ(after.substr(0, before.size()), before);
}
