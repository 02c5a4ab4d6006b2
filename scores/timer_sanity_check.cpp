#include "scores/timer_sanity_check.h"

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

// A server clock is complete once a "]" follows the first "[".
bool holdsWholeClock(std::string_view text)
{
    const size_t open = text.find('[');
    return open != std::string_view::npos && text.find(']', open + 1) != std::string_view::npos;
}

// One answer, parsed; none when nothing came or no number was in it.
std::optional<int32_t> receiveReading(platform::TcpConnection& connection)
{
    const std::string answer = platform::receiveAnswer(connection, receiveCapacity - 1, holdsWholeClock);
    if (answer.empty())
        return std::nullopt;
    return parseServerSeconds(answer.c_str());
}

TimerCheckResult talkToServer(const TimerCheckSetup& setup)
{
    if (!setup.network)
        return timerCheckNoConnection;
    platform::TcpFailure failure = platform::TcpFailure::None;
    auto connection = setup.network->connect(setup.server.host, setup.server.port, failure);
    if (!connection)
        return timerCheckNoConnection;

    const std::string request = timerRequestText(setup.server);
    if (!connection->send(request.data(), request.size()))
        return timerCheckNoConnection;
    const std::optional<int32_t> firstReading = receiveReading(*connection);

    const uint32_t localStart = setup.milliseconds();
    setup.sleep(timerCheckIntervalMs);
    const int32_t localInterval = int32_t(setup.milliseconds() - localStart);

    if (!connection->send(request.data(), request.size()))
        return timerCheckNoConnection;
    const std::optional<int32_t> secondReading = receiveReading(*connection);
    connection.reset();
    // A clock that could not be read vouches for nothing. Taken as a number
    // (-1), it would pass with a reading five seconds away from it: a server
    // answering "[-6]" and then nothing.
    if (!firstReading || !secondReading)
        return timerCheckFailed;
    return judgeTimer(*firstReading, *secondReading, localInterval);
}

} // namespace

TimerCheckSetup systemTimerCheckSetup(const ScoreServer& server)
{
    TimerCheckSetup setup;
    setup.server = server;
    setup.network = &platform::systemTcpClient();
    setup.scheduler = &platform::systemScheduler();
    setup.milliseconds = [] { return platform::millisecondTime(); };
    setup.sleep = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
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
