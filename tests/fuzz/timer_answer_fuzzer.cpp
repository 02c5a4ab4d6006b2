// The timer check's answers: two readings of the server's clock, each
// received in pieces until "[...]" is complete, then read like atoi.
#include "scores/timer_sanity_check.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzzed_connection.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The receive buffer is 4096 bytes with room for a closing zero.
constexpr size_t answerLimit = 4095;

void checkWholeCheck(const uint8_t* data, size_t size)
{
    FuzzedNetwork network(data, size);
    uint32_t now = 1000;
    TimerCheckSetup setup;
    setup.server = ScoreServer{"localhost", 80};
    setup.network = &network;
    setup.milliseconds = [&] { return now; };
    setup.sleep = [&](uint32_t ms) { now += ms; };
    const TimerCheckResult result = runTimerSanityCheck(setup, 1);

    const FuzzedConnection& peer = network.connection();
    fuzzRequire(result == timerCheckSane || result == timerCheckFailed, "a reached server gives sane or failed");
    fuzzRequire(network.connects == 1 && peer.sent.size() == 2, "two requests on one connection");
    const std::string request = timerRequestText(setup.server);
    fuzzRequire(peer.sent[0] == request && peer.sent[1] == request, "both requests are the timer request");
    for (const std::string& answer : peer.answers)
        fuzzRequire(answer.size() <= answerLimit, "an answer is read to its buffer's size at most");
    fuzzRequire(peer.receivesAfterComplete == 0, "no receive after a complete answer");
    if (result == timerCheckSane) {
        // Five seconds passed on the local clock: the server's readings must
        // be five seconds apart, so both were readable.
        const auto first = parseServerSeconds(peer.answers[0].c_str());
        const auto second = parseServerSeconds(peer.answers[1].c_str());
        fuzzRequire(first && second && int64_t(*second) - int64_t(*first) == 5,
                    "a sane check read two clocks five seconds apart");
    }
}

void checkReading(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* answer = text.c_str(); // read up to the first zero byte, as a received answer is
    const auto seconds = parseServerSeconds(answer);
    fuzzRequire(seconds.has_value() == (std::strchr(answer, '[') && std::strchr(answer, ']')),
                "a reading exactly when the answer has both brackets");

    // A clock the server printed reads back exactly, whatever follows it.
    if (size < 4)
        return;
    int32_t clock = 0;
    std::memcpy(&clock, data, sizeof clock);
    const std::string tail = std::strlen(answer) > 4 ? answer + 4 : "";
    const std::string printed =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n[" + std::to_string(clock) + "]" + tail;
    fuzzRequire(parseServerSeconds(printed.c_str()) == clock, "a printed clock reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkWholeCheck(data, size);
    checkReading(data, size);
    return 0;
}
