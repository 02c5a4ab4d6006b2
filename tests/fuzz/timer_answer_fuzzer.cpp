// The timer check's answers: two readings of the server's clock, each
// received in pieces until "[...]" is complete, then read like atoi; the
// second request goes once more when the peer has closed before answering.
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
    fuzzRequire(result == timerCheckSane || result == timerCheckFailed || result == timerCheckNoConnection,
                "one of the three results");

    const FuzzedConnection& peer = network.connection();
    const std::string request = timerRequestText(setup.server);
    fuzzRequire(!peer.sent.empty() && peer.sent.size() <= 3 && network.connects <= 2,
                "at most two requests and one more on a second connection");
    for (const std::string& sent : peer.sent)
        fuzzRequire(sent == request, "every request is the timer request");
    for (const std::string& answer : peer.answers)
        fuzzRequire(answer.size() <= answerLimit, "an answer is read to its buffer's size at most");
    fuzzRequire(peer.receivesAfterComplete == 0, "no receive after a complete answer");
    fuzzRequire(peer.sent.size() < 3 || peer.answers[1].empty(), "sent once more only when no byte came back");

    // Sane or failed only with two clocks, read from the first answer and
    // from the last; without either it was not possible.
    const auto first = parseServerSeconds(peer.answers.front().c_str());
    const auto second = parseServerSeconds(peer.answers.back().c_str());
    const bool twoClocks = peer.sent.size() > 1 && first && second;
    fuzzRequire((result == timerCheckNoConnection) != twoClocks, "a result of its own exactly with two clocks");
    if (result == timerCheckSane) {
        // Five seconds passed on the local clock: the server's readings must
        // be five seconds apart.
        fuzzRequire(int64_t(*second) - int64_t(*first) == 5, "a sane check read two clocks five seconds apart");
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
