#include "records/build_stamp.h"
#include "bench/precision_timer.h"
#include "platform/scheduler.h"
#include "scores/score_report.h"
#include "scores/timer_sanity_check.h"
#include "tests/support/fake_platform.h"
#include "tests/support/score_test_server.h"

#include <gtest/gtest.h>

#include <regex>

using testsupport::ScoreTestServer;
using namespace std::chrono_literals;

namespace {

// The local clock as the check sees it: the five-second wait takes exactly
// `localIntervalMs` and returns at once, so no case waits for real.
struct FakeWait {
    uint32_t now = 700'000;
    uint32_t localIntervalMs = timerCheckIntervalMs;
    uint32_t requestedMs = 0;
    std::function<void()> duringWait;
};

// Short network limits keep the silent-server cases quick.
platform::TcpLimits quickLimits()
{
    platform::TcpLimits limits;
    limits.resolve = 500ms;
    limits.connect = 500ms;
    limits.send = 500ms;
    limits.receive = 200ms;
    return limits;
}

struct CheckRig {
    std::unique_ptr<platform::TcpClient> network = platform::createPosixTcpClient(quickLimits());
    FakeWait wait;

    TimerCheckSetup setup(const ScoreServer& server)
    {
        TimerCheckSetup result;
        result.server = server;
        result.network = network.get();
        result.scheduler = &platform::systemScheduler();
        result.milliseconds = [this] { return wait.now; };
        result.sleep = [this](uint32_t ms) {
            wait.requestedMs = ms;
            if (wait.duringWait)
                wait.duringWait();
            wait.now += wait.localIntervalMs;
        };
        return result;
    }
};

ScoreServer loopback(uint16_t port) { return ScoreServer{"127.0.0.1", port}; }

} // namespace

struct IntervalCase {
    const char* name;
    std::vector<std::string> answers;
    uint32_t localIntervalMs;
    TimerCheckResult expected;
};

void PrintTo(const IntervalCase& c, std::ostream* out) { *out << c.name; }

namespace testsupport {
void PrintTo(ScoreTestServer::Delivery delivery, std::ostream* out)
{
    *out << (delivery == ScoreTestServer::Delivery::Whole ? "whole" : "headers then body");
}
} // namespace testsupport

// Every case is played twice: answers in one write, and answers whose body
// follows the headers a little later, as many HTTP servers send them.
class TimerIntervals : public testing::TestWithParam<std::tuple<IntervalCase, ScoreTestServer::Delivery>> {};

TEST_P(TimerIntervals, ServerAndLocalIntervalsDecideTheResult)
{
    const auto& [c, delivery] = GetParam();
    ScoreTestServer server(ScoreTestServer::bodies(c.answers), delivery);
    ASSERT_TRUE(server.running());
    CheckRig rig;
    rig.wait.localIntervalMs = c.localIntervalMs;
    PrecisionTimer timer;
    EXPECT_EQ(timer.checkTimerSanity(rig.setup(loopback(server.port()))), c.expected);
    EXPECT_EQ(rig.wait.requestedMs, timerCheckIntervalMs);
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(server.requests().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimerIntervals,
    testing::Combine(
        testing::Values(IntervalCase{"agree_within_10ms", {"[1000]", "[1005]"}, 5010, timerCheckSane},
                        IntervalCase{"local_401ms_long", {"[1000]", "[1005]"}, 5401, timerCheckFailed},
                        IntervalCase{"local_exactly_400ms_long", {"[1000]", "[1005]"}, 5400, timerCheckSane},
                        IntervalCase{"local_exactly_400ms_short", {"[1000]", "[1005]"}, 4600, timerCheckSane},
                        IntervalCase{"local_401ms_short", {"[1000]", "[1005]"}, 4599, timerCheckFailed},
                        IntervalCase{"server_six_seconds", {"[1000]", "[1006]"}, 5020, timerCheckFailed},
                        IntervalCase{"no_brackets_at_all", {"1000", "1005"}, 5000, timerCheckFailed},
                        IntervalCase{"garbage_then_clock", {"\x01\x02garbage", "[1005]"}, 5000, timerCheckFailed},
                        IntervalCase{"second_answer_missing", {"[1000]"}, 5000, timerCheckFailed},
                        // A missing clock is no reading at all, not a clock of -1
                        // five seconds away from the other one.
                        IntervalCase{"only_first_clock_five_below_minus_one", {"[-6]"}, 5000, timerCheckFailed},
                        IntervalCase{"only_second_clock_five_above_minus_one", {"no clock", "[4]"}, 5000,
                                     timerCheckFailed},
                        IntervalCase{"clock_in_surrounding_text", {"now=x[1000]y", "t [ 1005] s"}, 5000,
                                     timerCheckSane}),
        testing::Values(ScoreTestServer::Delivery::Whole, ScoreTestServer::Delivery::HeadersThenBody)),
    [](const testing::TestParamInfo<TimerIntervals::ParamType>& info) {
        const bool split = std::get<1>(info.param) == ScoreTestServer::Delivery::HeadersThenBody;
        return std::string(std::get<0>(info.param).name) + (split ? "_split" : "_whole");
    });

TEST(TimerSanityCheck, ReadsTheServerClockBetweenTheBrackets)
{
    struct {
        const char* answer;
        std::optional<int32_t> seconds;
    } cases[] = {
        {"x[12]y", 12},
        {"[ 7]", 7},
        {"[abc]", 0},
        {"]x[5", 5},      // a "]" anywhere will do; the number runs to the end
        {"[-3]", -3},
        {"a[1]b[2]", 1},  // the first bracket counts
        {"no brackets", std::nullopt},
        {"[5", std::nullopt},
        {"5]", std::nullopt},
        {"", std::nullopt},
        {"[99999999999999]", INT32_MAX}, // saturates instead of overflowing
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseServerSeconds(c.answer), c.seconds) << c.answer;

    // At most 63 characters after the "[" are read: the 64th digit is lost.
    std::string longAnswer = "[" + std::string(62, '0') + "12]";
    EXPECT_EQ(parseServerSeconds(longAnswer.c_str()), 1);
}

TEST(TimerSanityCheck, ForgedReadingsCannotWrapIntoTheToleranceWindow)
{
    // 4294972 s apart is 4294972000 ms, which a 32-bit product would wrap to
    // 4704 ms: within 400 ms of a five-second wait.
    EXPECT_EQ(judgeTimer(0, 4294972, 5000), timerCheckFailed);
    EXPECT_EQ(judgeTimer(INT32_MIN, INT32_MAX, 5000), timerCheckFailed);
    EXPECT_EQ(judgeTimer(-1, -1, 0), timerCheckSane);
}

TEST(TimerSanityCheck, SendsTheSameRequestTwiceOnOneConnection)
{
    ScoreTestServer server(ScoreTestServer::bodies({"[1]", "[6]"}));
    CheckRig rig;
    PrecisionTimer timer;
    ASSERT_EQ(timer.checkTimerSanity(rig.setup(loopback(server.port()))), timerCheckSane);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], requests[1]);
    const std::string agent = std::string("Orvane_Fur_Rendering_Benchmark_v1.6.0_Build_") + buildDate + "_at_" + buildTime;
    EXPECT_EQ(requests[0], "GET /benchmarks/timer.php HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                               "\r\nUser-Agent: " + agent + "\r\nReferer: " + agent + "\r\n\r\n");
    // The compiler's layouts: "Jan  6 2009" and "12:09:50".
    EXPECT_TRUE(std::regex_match(buildDate, std::regex("[A-Z][a-z]{2} [ 123][0-9] [0-9]{4}"))) << buildDate;
    EXPECT_TRUE(std::regex_match(buildTime, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"))) << buildTime;
    // Port 80 is left out of the Host header, as browsers do.
    EXPECT_NE(timerRequestText(ScoreServer{"scores.tuftrun.example", 80}).find("\r\nHost: scores.tuftrun.example\r\n"),
              std::string::npos);
}

TEST(TimerSanityCheck, NoServerMeansNoConnectionAndTheThreadGetsItsProcessorsBack)
{
    platform::Scheduler& scheduler = platform::systemScheduler();
    CheckRig rig;
    PrecisionTimer timer;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(timer.checkTimerSanity(rig.setup(loopback(testsupport::refusedPort()))), timerCheckNoConnection);
    EXPECT_EQ(rig.wait.requestedMs, 0u) << "no wait without a connection";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(scheduler.currentThreadAffinityMask(), timer.processAffinityMask());

    // A name that cannot resolve (or a resolver that cannot be reached) is
    // the same: no connection, within the resolution limit.
    EXPECT_EQ(timer.checkTimerSanity(rig.setup(ScoreServer{"no-such-host.invalid", 80})), timerCheckNoConnection);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_EQ(scheduler.currentThreadAffinityMask(), timer.processAffinityMask());
}

TEST(TimerSanityCheck, ASilentServerEndsTheCheckAtTheReceiveLimits)
{
    ScoreTestServer server(ScoreTestServer::silent());
    CheckRig rig;
    PrecisionTimer timer;
    const auto start = std::chrono::steady_clock::now();
    // Nothing received twice: no server clock, so the timer is not vouched for.
    EXPECT_EQ(timer.checkTimerSanity(rig.setup(loopback(server.port()))), timerCheckFailed);
    // Two receive limits of 200 ms, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(TimerSanityCheck, PinsTheThreadToProcessorZeroForTheCheckOnly)
{
    platform::Scheduler& scheduler = platform::systemScheduler();
    if (scheduler.processorCount() < 2 || scheduler.processAffinityMask() == 1)
        GTEST_SKIP() << "one processor: pinning cannot be told from not pinning";
    ScoreTestServer server(ScoreTestServer::bodies({"[10]", "[15]"}));
    CheckRig rig;
    uint32_t maskDuringWait = 0;
    rig.wait.duringWait = [&] { maskDuringWait = scheduler.currentThreadAffinityMask(); };
    PrecisionTimer timer;
    ASSERT_NE(timer.processAffinityMask(), 1u);
    EXPECT_EQ(timer.checkTimerSanity(rig.setup(loopback(server.port()))), timerCheckSane);
    EXPECT_EQ(maskDuringWait, 1u);
    EXPECT_EQ(scheduler.currentThreadAffinityMask(), timer.processAffinityMask());
}

TEST(TimerSanityCheck, ARefusedRestoreFallsBackToTheProcessMask)
{
    // The timer took 0xF at its start; the process has since been placed on
    // processors 0 and 1, so 0xF is refused. The thread must not stay pinned.
    CheckRig rig;
    testsupport::FakeScheduler scheduler;
    scheduler.processors = 4;
    scheduler.processMask = 0x3;
    scheduler.acceptProcessSettings = false;
    scheduler.refusedThreadMask = 0xF;
    TimerCheckSetup setup = rig.setup(loopback(testsupport::refusedPort()));
    setup.scheduler = &scheduler;
    EXPECT_EQ(runTimerSanityCheck(setup, 0xF), timerCheckNoConnection);
    EXPECT_EQ(scheduler.askedThreadMasks, (std::vector<uint32_t>{1, 0xF, 0x3}));

    scheduler.askedThreadMasks.clear();
    scheduler.refusedThreadMask.reset();
    EXPECT_EQ(runTimerSanityCheck(setup, 0x3), timerCheckNoConnection);
    EXPECT_EQ(scheduler.askedThreadMasks, (std::vector<uint32_t>{1, 0x3}));
}

// The one check in the suite that takes its real five seconds: the program's
// own form, with the real sleep and millisecond clock, against a server
// clock that runs with real time.
TEST(TimerSanityCheck, RealFiveSecondCheckAgainstAnHonestServerIsSane)
{
    ScoreTestServer server(ScoreTestServer::clock(1'700'000'000));
    PrecisionTimer timer;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(timer.checkTimerSanity(loopback(server.port())), timerCheckSane);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 5s);
    EXPECT_LT(took, 8s);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(platform::systemScheduler().currentThreadAffinityMask(), timer.processAffinityMask());
}

// The check after a contest run is the same check behind the wait notice; a
// server that writes headers and body separately must not fail it.
TEST(TimerSanityCheck, CheckAfterTheRunIsSaneAgainstAServerThatSplitsItsAnswers)
{
    ScoreTestServer server(ScoreTestServer::clock(1'700'000'000), ScoreTestServer::Delivery::HeadersThenBody);
    PrecisionTimer timer;
    const ContestReportSteps steps =
        defaultContestReportSteps([&] { return timer.checkTimerSanity(loopback(server.port())); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(steps.postRunTimerCheck(), timerCheckSane);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    EXPECT_EQ(server.requests().size(), 2u);
}
