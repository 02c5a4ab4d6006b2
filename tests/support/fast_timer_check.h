#pragma once
#include "engine/ov_test_hooks.h"

#include <map>
#include <string>

namespace testsupport {

// The pace of contest timer checks in the program's runs: the program reads
// its check clock this many times as fast as real time (the engine's
// OV_TEST_TIMER_RATE hook), and a test server's clock(base, fastTimerRate)
// keeps the same pace, so a check's five seconds take 1.25 real ones. Four
// leaves an honest check 100 real milliseconds of scheduling delay, where
// the real check has 400. A build without the hooks runs at the real pace.
// The real pace stays covered in every build by the contest's end-to-end
// test and the timer check's own real five-second test.
inline constexpr int fastTimerRate = Orvane_nsp::ovTestHooks::available ? 4 : 1;

// The program's environment for that pace.
inline std::map<std::string, std::string> fastTimerCheck()
{
    return {{"OV_TEST_TIMER_RATE", std::to_string(fastTimerRate)}};
}

} // namespace testsupport
