// The real binary with its score log on a full disk: the run, its score box
// and its exit status are those of a run whose log could be written.
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

using namespace std::chrono_literals;

struct DiskFaultRun : testing::Test {
    std::string dir = testsupport::makeTempDir("tuftrun-disk-fault");
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(DiskFaultRun, ScoreLogOnAFullDisk)
{
    const std::string log = dir + "/Tuftrun-Scores.txt";
    std::filesystem::create_symlink("/dev/full", log);
    testsupport::XvfbServer x(640, 480);
    ASSERT_TRUE(x.running());
    testsupport::ChildResult run = testsupport::runTuftrun(
        x.display(), {"/nogui", "/unattended", "/width=160", "/height=120", "/max_time=2000"}, dir, 60s);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::smatch score;
    ASSERT_TRUE(std::regex_search(run.out, score, std::regex(R"(\[ SCORE: (\d+) ovMarks \])"))) << run.out;
    EXPECT_NE(run.out.find("- Time: 2000 ms\n- Res: 160x120"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::is_symlink(log));
}

} // namespace
