#include "scores/timer_sanity_check.h"

#include "engine/ov_test_hooks.h"
#include "records/build_stamp.h"
#include "records/version.h"
#include "platform/clock.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

constexpr size_t requestCapacity = 512;
constexpr size_t receiveCapacity = 4096;
constexpr size_t numberCapacity = 64;

// An answer is read until its clock is whole: a "]" after the first "[".
// The reading runs from the first "[" to the next "]", so nothing that
// arrives after that can change it, and waiting for the rest would wait on
// a server that keeps the connection open for the next request until the
// deadline. The clock is looked for in everything received, without reading
// HTTP: headers and body in separate writes, or a chunked body
// ("6\r\n[1000]\r\n0\r\n\r\n"), are simply read on until the bracket
// closes. A peer that closes, a full buffer or the deadline end the answer
// with what came.
bool holdsWholeClock(std::string_view text)
{
    const size_t open = text.find('[');
    return open != std::string_view::npos && text.find(']', open + 1) != std::string_view::npos;
}

platform::Answer ask(platform::TcpConnection& connection, const std::string& request, const TimerCheckSetup& setup)
{
    return platform::exchange(connection, request, receiveCapacity - 1, holdsWholeClock, setup.answerLimit);
}

// The server's clock in one answer; none when nothing came or no number was
// in it.
std::optional<int32_t> readingOf(const platform::Answer& answer)
{
    if (answer.text.empty())
        return std::nullopt;
    return parseServerSeconds(answer.text.c_str());
}

std::unique_ptr<platform::TcpConnection> connectTo(const TimerCheckSetup& setup)
{
    platform::TcpFailure failure = platform::TcpFailure::None;
    return setup.network->connect(setup.server.host, setup.server.port, failure);
}

TimerCheckResult talkToServer(const TimerCheckSetup& setup)
{
    if (!setup.network)
        return timerCheckNoConnection;
    auto connection = connectTo(setup);
    if (!connection)
        return timerCheckNoConnection;
    const std::string request = timerRequestText(setup.server);

    // Both intervals run from send to send. The server reads its clock some
    // time after each request arrives; when that time is the same for both
    // requests it cancels out. Timed from the first answer's arrival
    // instead, the second request would leave that much later, and a server
    // that answers 300 ms after reading its clock would be 5.3 s apart
    // between its two readings.
    const uint32_t firstSend = setup.milliseconds();
    const std::optional<int32_t> firstReading = readingOf(ask(*connection, request, setup));
    // Without a first clock no second one could be compared with it: the
    // check ends here instead of waiting five seconds for nothing.
    if (!firstReading)
        return timerCheckNoConnection;

    const uint32_t answered = setup.milliseconds() - firstSend;
    if (answered < timerCheckIntervalMs)
        setup.sleep(timerCheckIntervalMs - answered);

    // Servers close a connection that stays idle: Apache after 5 s by
    // default, exactly when the second request is due; others after every
    // answer. A request that meets such a connection (closed or reset before
    // a byte of its answer) goes once more on a new one. Whatever is left of
    // the first answer after its clock is dropped first, so that it cannot
    // be read as part of the second one.
    uint32_t secondSend = setup.milliseconds();
    platform::Answer second;
    if (platform::discardPending(*connection))
        second = ask(*connection, request, setup);
    if (platform::closedBeforeAnswering(second)) {
        connection = connectTo(setup);
        if (!connection)
            return timerCheckNoConnection;
        secondSend = setup.milliseconds();
        second = ask(*connection, request, setup);
    }
    connection.reset();
    const std::optional<int32_t> secondReading = readingOf(second);
    // A clock that could not be read vouches for nothing, either way: a
    // server that did not answer says nothing about the local clock.
    if (!secondReading)
        return timerCheckNoConnection;
    return judgeTimer(*firstReading, *secondReading, int32_t(secondSend - firstSend));
}

} // namespace

TimerCheckSetup systemTimerCheckSetup(const ScoreServer& server)
{
    TimerCheckSetup setup;
    setup.server = server;
    setup.network = &platform::systemTcpClient();
    setup.scheduler = &platform::systemScheduler();
    // Real time, unless a test runs the check on a faster clock (its server's
    // clock then runs at the same pace). The product wraps like the clock
    // itself, so differences of readings stay exact.
    const uint32_t rate = uint32_t(Orvane_nsp::ovTestHooks::timerCheckClockRate());
    setup.milliseconds = [rate] { return platform::millisecondTime() * rate; };
    setup.sleep = [rate](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms / rate)); };
    setup.answerLimit = platform::defaultAnswerLimit;
    return setup;
}

std::string timerRequestText(const ScoreServer& server)
{
    // The host is checked where it is read (letters, digits, dots, hyphens),
    // so it cannot bring line breaks into the request; the buffer's size
    // still bounds the text.
    char request[requestCapacity] = {};
    std::snprintf(request, sizeof request,
                  "GET /benchmarks/timer.php HTTP/1.1\r\nHost: %s\r\n"
                  "User-Agent: Orvane_Fur_Rendering_Benchmark_v%d.%d.%d_Build_%s_at_%s\r\n"
                  "Referer: Orvane_Fur_Rendering_Benchmark_v%d.%d.%d_Build_%s_at_%s\r\n\r\n",
                  hostHeaderValue(server).c_str(), versionMajor, versionMinor, versionPatch, buildDate, buildTime,
                  versionMajor, versionMinor, versionPatch, buildDate, buildTime);
    return request;
}

std::optional<int32_t> parseServerSeconds(const char* answer)
{
    if (!answer)
        return std::nullopt;
    const char* open = std::strchr(answer, '[');
    if (!open || !std::strchr(answer, ']'))
        return std::nullopt;
    char number[numberCapacity] = {};
    const char* from = open + 1;
    const char* close = std::strchr(from, ']');
    size_t length = close ? size_t(close - from) : std::strlen(from);
    if (length > numberCapacity - 1)
        length = numberCapacity - 1;
    std::memcpy(number, from, length);
    // atoi's reading without its undefined overflow: out-of-range values
    // saturate.
    long long value = std::strtoll(number, nullptr, 10);
    if (value > INT32_MAX)
        value = INT32_MAX;
    if (value < INT32_MIN)
        value = INT32_MIN;
    return int32_t(value);
}

TimerCheckResult judgeTimer(int32_t firstReading, int32_t secondReading, int32_t localIntervalMs)
{
    // In 64 bits: in 32, a forged pair of readings could wrap the product
    // around into the tolerance window.
    const int64_t serverInterval = (int64_t(secondReading) - int64_t(firstReading)) * 1000;
    const int64_t local = localIntervalMs;
    if (local < serverInterval - timerCheckToleranceMs || local > serverInterval + timerCheckToleranceMs)
        return timerCheckFailed;
    return timerCheckSane;
}

TimerCheckResult runTimerSanityCheck(const TimerCheckSetup& setup, uint32_t restoreAffinityMask)
{
    if (setup.scheduler)
        setup.scheduler->setCurrentThreadAffinityMask(1);
    const TimerCheckResult result = talkToServer(setup);
    // The mask to restore was taken when the timer started; the process may
    // have been placed on other processors since, and a refused restore would
    // leave the thread pinned to processor 0 for good. It then gets the
    // process's present mask instead.
    if (setup.scheduler && !setup.scheduler->setCurrentThreadAffinityMask(restoreAffinityMask))
        setup.scheduler->setCurrentThreadAffinityMask(setup.scheduler->processAffinityMask());
    return result;
}
