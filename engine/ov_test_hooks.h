#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Hooks for the test suites. They live in the engine so that a test can make
// a real engine path fail (a shader that does not compile, a picture that does
// not decode) or look at a real frame, through the shipped binary and without
// any change to the program.
//
//   OV_TEST_FAULTS="vertex-shader:EffectShader,texture:fur_color_texture"
//       the named GPU shader's vertex (or, with "pixel-shader:", pixel) stage
//       gets a source line that does not compile, so the driver's own log
//       comes back; the named picture texture is handed to the decoder cut
//       short, so it cannot be made. "present:stall" makes every frame from
//       the second on wait 30 s before it is shown, as on a card far too slow
//       for its window, so that the rendering thread outlives the program's
//       stop wait. "vsync:forced" reads back a swap interval of 1, as
//       from a driver set to keep vertical sync on whatever is asked.
//       "check:corrupt" changes one pixel of every check frame after the
//       first, as a GPU that renders a wrong pixel would. "reset:N" reports
//       a GPU reset at presented frame N, as a driver that lost the context.
//   OV_TEST_GRAB="3:/tmp/frame3.png,20:/tmp/frame20.png"
//       the back buffer of presented frame N (counted from 1) is written as a
//       PNG file just before it is shown.
//   OV_TEST_TIMER_RATE=4
//       the contest's timer check reads a clock that runs N times as fast as
//       real time (a whole number, 1 to 100), so its five seconds pass in
//       5/N real seconds; a test server whose clock keeps the same pace
//       still sees an honest check. Anything else reads as 1.
//   OV_TEST_CHECK_RATE=4
//       a Stability Test's check frames come N times as often as
//       "/check_interval" says (a whole number, 1 to 100), so a test sees
//       its checks in a quarter of the time; the record still names the
//       interval asked for. Anything else reads as 1.
//
// The variables are read once, when the engine is first used. Builds made
// with the CMake option TUFTRUN_TEST_HOOKS=OFF (installed builds) leave the
// hooks out entirely: every query below is then a constant "nothing".
#ifndef TUFTRUN_TEST_HOOKS
#define TUFTRUN_TEST_HOOKS 0
#endif

namespace Orvane_nsp {

// The lists, as read from the environment or set by an in-process test.
// Queries take no lock: the lists change only from a test's own thread while
// no rendering thread runs. The class is declared in every build so that the
// engine context has one layout; without the hooks nothing fills or reads it.
class ovTestHookLists {
public:
    static ovTestHookLists fromEnvironment();

    void setFaults(const std::string& list);
    void setGrabs(const std::string& list);
    // True when the list holds "<kind>:<name>"; compared in place, since the
    // present path asks every frame.
    bool fault(std::string_view kind, std::string_view name) const;
    // The name of the first "<kind>:<name>" entry, or none.
    const std::string* faultArgument(std::string_view kind) const;
    // The file for frame `frame`, or none; nothing is looked up when no grab
    // was asked for, so a frame without hooks pays one test of an empty list.
    const std::string* grabPathForFrame(unsigned frame) const;

private:
    std::vector<std::string> faults_;
    std::vector<std::pair<unsigned, std::string>> grabs_;
};

namespace ovTestHooks {

// False in builds without the hooks; tests that need them skip there.
inline constexpr bool available = TUFTRUN_TEST_HOOKS != 0;

#if TUFTRUN_TEST_HOOKS
// OV_TEST_TIMER_RATE, read on the first call: 1 (real time) when unset.
int timerCheckClockRate();
// OV_TEST_CHECK_RATE, read on the first call: 1 (as asked) when unset.
int checkIntervalRate();
// True when OV_TEST_FAULTS holds "<kind>:<name>".
bool fault(const char* kind, const char* name);
// The name of the first "<kind>:<name>" in OV_TEST_FAULTS, or empty.
std::string faultArgument(const char* kind);
// The file to write frame `frame` to, or empty.
std::string grabPathForFrame(unsigned frame);
// In-process tests set the lists directly, while no rendering thread runs.
void setFaults(const std::string& list);
void setGrabs(const std::string& list);
#else
inline int timerCheckClockRate() { return 1; }
inline int checkIntervalRate() { return 1; }
inline bool fault(const char*, const char*) { return false; }
inline std::string faultArgument(const char*) { return {}; }
inline std::string grabPathForFrame(unsigned) { return {}; }
inline void setFaults(const std::string&) {}
inline void setGrabs(const std::string&) {}
#endif

} // namespace ovTestHooks
} // namespace Orvane_nsp
