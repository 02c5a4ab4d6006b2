#pragma once
#include "platform/scheduler.h"
#include "platform/tcp_client.h"
#include "records/score_server.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The outcome of a timer sanity check.
using TimerCheckResult = int32_t;
// The server could not be reached, or did not answer both requests with its
// clock: a server that says nothing says nothing about the local clock.
inline constexpr TimerCheckResult timerCheckNoConnection = -1;
inline constexpr TimerCheckResult timerCheckSane = 0;   // local and server interval agree
inline constexpr TimerCheckResult timerCheckFailed = 1; // two server readings that disagree with the local clock

// Everything a check talks to; tests replace the network and the waits.
struct TimerCheckSetup {
    ScoreServer server;
    platform::TcpClient* network = nullptr;
    platform::Scheduler* scheduler = nullptr;
    // The millisecond clock the local interval is read from, and the wait
    // between the two requests.
    std::function<uint32_t()> milliseconds;
    std::function<void(uint32_t ms)> sleep;
    // What each request and its whole answer may take.
    std::chrono::milliseconds answerLimit = platform::defaultAnswerLimit;
};

// The real network, scheduler, clock and sleep, talking to `server`.
TimerCheckSetup systemTimerCheckSetup(const ScoreServer& server);

inline constexpr uint32_t timerCheckIntervalMs = 5000;
inline constexpr int32_t timerCheckToleranceMs = 400;

// The request sent twice, five seconds apart by the local clock.
std::string timerRequestText(const ScoreServer& server);

// The server's clock in one answer: the number between the first "[" and the
// next "]" (to the end of the text when none follows), read like atoi. None
// when the text has no "[" or no "]" at all.
std::optional<int32_t> parseServerSeconds(const char* answer);

// Sane (0) when the local interval lies within the tolerance of the server's
// (a difference of exactly 400 ms passes), failed (1) otherwise. Only for two
// readings that were read: without both there is nothing to compare, and the
// check is not possible (-1).
TimerCheckResult judgeTimer(int32_t firstReading, int32_t secondReading, int32_t localIntervalMs);

// The whole check: pins the calling thread to processor 0, sends the request,
// sends it again five local seconds after the first send (on the same
// connection, or once on a new one when the server has closed that one
// before answering), and gives the thread `restoreAffinityMask` back on every
// way out (the process's present mask when that one is refused).
TimerCheckResult runTimerSanityCheck(const TimerCheckSetup& setup, uint32_t restoreAffinityMask);
