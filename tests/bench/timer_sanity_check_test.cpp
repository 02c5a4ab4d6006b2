#include "records/build_stamp.h"
#include "bench/precision_timer.h"
#include "platform/scheduler.h"
#include "scores/score_report.h"
#include "scores/timer_sanity_check.h"
#include "tests/support/fake_platform.h"
#include "tests/support/score_test_server.h"
#include "tests/support/tcp_limits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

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

using testsupport::quickLimits;
// Room for an answer sent in two writes 80 ms apart by a test server thread
// that a loaded machine schedules late; the cases that run out the limit
// stay short.
constexpr std::chrono::milliseconds quickAnswerLimit = 1000ms;

struct CheckRig {
    std::unique_ptr<platform::TcpClient> network = platform::createPosixTcpClient(quickLimits());
    FakeWait wait;

    TimerCheckSetup setup(const ScoreServer& server)
    {
        TimerCheckSetup result;
        result.server = server;
        result.network = network.get();
        result.scheduler = &platform::systemScheduler();
        result.answerLimit = quickAnswerLimit;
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
    size_t requests = 2;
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
    EXPECT_EQ(rig.wait.requestedMs, c.requests == 2 ? timerCheckIntervalMs : 0u);
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(server.requests().size(), c.requests);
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
                        // Without a clock in the first answer nothing can be
                        // compared: no second request, no five-second wait.
                        IntervalCase{"no_brackets_at_all", {"1000", "1005"}, 5000, timerCheckNoConnection, 1},
                        IntervalCase{"garbage_then_clock", {"\x01\x02garbage", "[1005]"}, 5000,
                                     timerCheckNoConnection, 1},
                        // A server that did not answer says nothing about the
                        // local clock.
                        IntervalCase{"second_answer_missing", {"[1000]"}, 5000, timerCheckNoConnection},
                        // A missing clock is no reading at all, not a clock of -1
                        // five seconds away from the other one.
                        IntervalCase{"only_first_clock_five_below_minus_one", {"[-6]"}, 5000,
                                     timerCheckNoConnection},
                        IntervalCase{"only_second_clock_five_above_minus_one", {"no clock", "[4]"}, 5000,
                                     timerCheckNoConnection, 1},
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

TEST(TimerSanityCheck, ASilentServerEndsTheCheckAtTheAnswerLimit)
{
    ScoreTestServer server(ScoreTestServer::silent());
    CheckRig rig;
    PrecisionTimer timer;
    const auto start = std::chrono::steady_clock::now();
    // No first answer: nothing to compare, and no second request.
    EXPECT_EQ(timer.checkTimerSanity(rig.setup(loopback(server.port()))), timerCheckNoConnection);
    // One answer limit of a second, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(rig.wait.requestedMs, 0u);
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

namespace {

// Time for checks against servers with real habits that must not wait five
// real seconds each: real time plus whatever the check's sleeps skipped. A
// sleep waits `realPart` for real (long enough for a server to close an idle
// connection meanwhile) and skips the rest. The test server's clock reads
// the same time, so both sides see the full five seconds.
class SkippingTime {
public:
    explicit SkippingTime(std::chrono::milliseconds realPart) : realPart_(realPart) {}

    int64_t nowMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
                   .count() +
               skippedMs_.load();
    }
    void sleep(uint32_t ms)
    {
        const int64_t real = std::min<int64_t>(ms, realPart_.count());
        std::this_thread::sleep_for(std::chrono::milliseconds(real));
        skippedMs_ += int64_t(ms) - real;
    }
    // Whole seconds, cut as time() cuts them, `startMs` at this time's zero.
    ScoreTestServer::Responder serverClock(int64_t startMs)
    {
        return [this, startMs](int, std::chrono::milliseconds) -> std::optional<std::string> {
            return "[" + std::to_string((startMs + nowMs()) / 1000) + "]";
        };
    }

private:
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<int64_t> skippedMs_{0};
    std::chrono::milliseconds realPart_;
};

struct HabitCase {
    const char* name;
    ScoreTestServer::Habits habits;
    TimerCheckResult expected;
    size_t requests;
    int connections;
};

ScoreTestServer::Habits habits(std::function<void(ScoreTestServer::Habits&)> set)
{
    ScoreTestServer::Habits result;
    set(result);
    return result;
}

} // namespace

// Servers as they are met: each closes or delays in its own way, yet an
// honest local clock is sane against each, and one that never answers the
// second request leaves the check not possible. The server's clock is at
// .750 s of a second when the first request arrives: a second request that
// left 300 ms late would read a second more.
TEST(TimerSanityCheck, HonestChecksAgainstServersOfEveryHabit)
{
    const HabitCase cases[] = {
        {"kept_alive", {}, timerCheckSane, 2, 1},
        // The connection is gone before the second request: it goes on a
        // new one.
        {"closes_the_idle_connection_before_the_second_request",
         habits([](auto& h) { h.closeWhenIdleFor = 150ms; }), timerCheckSane, 2, 2},
        // The second request went into a connection closed a moment after.
        {"resets_instead_of_answering_the_second_request", habits([](auto& h) { h.resetAtRequest = 1; }),
         timerCheckSane, 3, 2},
        {"keep_alive_off", habits([](auto& h) { h.closeAfterEachAnswer = true; }), timerCheckSane, 2, 2},
        {"answers_300ms_after_reading_its_clock", habits([](auto& h) { h.answerDelay = 300ms; }), timerCheckSane, 2,
         1},
        {"answers_300ms_late_in_two_writes", habits([](auto& h) {
             h.answerDelay = 300ms;
             h.delivery = ScoreTestServer::Delivery::HeadersThenBody;
         }),
         timerCheckSane, 2, 1},
        // Sent once more, and still no answer: nothing is known of the clock.
        {"closes_after_its_answer_and_never_answers_again", habits([](auto& h) {
             h.closeAfterEachAnswer = true;
             h.resetAtRequest = 1;
         }),
         timerCheckNoConnection, 2, 2},
        // The first answer does not arrive within its limit.
        {"one_byte_a_second", habits([](auto& h) { h.byteGap = 1s; }), timerCheckNoConnection, 1, 1},
    };
    auto network = platform::createPosixTcpClient(quickLimits());
    for (const HabitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SkippingTime time(300ms);
        ScoreTestServer server(time.serverClock(1'700'000'000'750), c.habits);
        ASSERT_TRUE(server.running());
        TimerCheckSetup setup;
        setup.server = loopback(server.port());
        setup.network = network.get();
        setup.scheduler = &platform::systemScheduler();
        setup.answerLimit = 1000ms;
        setup.milliseconds = [&] { return uint32_t(time.nowMs()); };
        setup.sleep = [&](uint32_t ms) { time.sleep(ms); };
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(runTimerSanityCheck(setup, platform::systemScheduler().processAffinityMask()), c.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        EXPECT_EQ(server.requests().size(), c.requests);
        EXPECT_EQ(server.connectionCount(), c.connections);
    }
}

// The checks in the suite that take their real five seconds, side by side:
// the program's own form, with the real sleep and millisecond clock, against
// servers whose clocks run with real time.
TEST(TimerSanityCheck, RealFiveSecondChecksAgainstHonestServersAreSane)
{
    const struct {
        const char* name;
        ScoreTestServer::Responder clock;
        ScoreTestServer::Habits habits;
        int connections;
    } cases[] = {
        {"kept_alive", ScoreTestServer::clock(1'700'000'000), {}, 1},
        // Closed before the second request is due: half a second before, as
        // the test server's thread may be late to close on a loaded machine,
        // and a request answered on the old connection would not test this.
        {"closes_4.5s_after_its_last_answer", ScoreTestServer::clock(1'700'000'000),
         habits([](auto& h) { h.closeWhenIdleFor = 4500ms; }), 2},
        {"keep_alive_off", ScoreTestServer::clock(1'700'000'000),
         habits([](auto& h) { h.closeAfterEachAnswer = true; }), 2},
        {"answers_300ms_after_reading_its_clock", ScoreTestServer::clockAt(1'700'000'000'750),
         habits([](auto& h) { h.answerDelay = 300ms; }), 1},
    };
    constexpr size_t count = std::size(cases);
    std::vector<std::unique_ptr<ScoreTestServer>> servers;
    for (const auto& c : cases) {
        servers.push_back(std::make_unique<ScoreTestServer>(c.clock, c.habits));
        ASSERT_TRUE(servers.back()->running());
    }
    std::vector<TimerCheckResult> results(count);
    std::vector<std::chrono::steady_clock::duration> took(count);
    std::vector<bool> affinityRestored(count);
    std::vector<std::thread> checks;
    for (size_t i = 0; i < count; ++i) {
        checks.emplace_back([&, i] {
            PrecisionTimer timer;
            const auto start = std::chrono::steady_clock::now();
            results[i] = timer.checkTimerSanity(loopback(servers[i]->port()));
            took[i] = std::chrono::steady_clock::now() - start;
            affinityRestored[i] =
                platform::systemScheduler().currentThreadAffinityMask() == timer.processAffinityMask();
        });
    }
    for (auto& check : checks)
        check.join();
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(results[i], timerCheckSane);
        // The check counts whole milliseconds of its own clock, which may
        // tick just after the send: its five seconds can end up to a
        // millisecond early by another clock.
        EXPECT_GE(took[i], 5s - 1ms);
        EXPECT_LT(took[i], 8s);
        EXPECT_EQ(servers[i]->requests().size(), 2u);
        EXPECT_EQ(servers[i]->connectionCount(), cases[i].connections);
        EXPECT_TRUE(affinityRestored[i]);
    }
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
