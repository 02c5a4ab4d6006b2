#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct ChildResult {
    int exitStatus = -1;   // the process's exit status, -1 when it did not exit normally
    bool timedOut = false; // killed at the time limit
    std::string out;
    std::string err;
};

struct ChildOptions {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment; // added to (or replacing) the test's own
    std::vector<std::string> unsetEnvironment;
    std::string workingDirectory;
    std::chrono::milliseconds timeLimit{60000};
    // Called once, shortly after the start, with the child's pid (e.g. to send
    // it keys); runs while the child's output is collected.
    std::function<void(int pid)> whileRunning;
};

// Runs a program, collects its output and waits for it, killing it at the time
// limit: a test never hangs on a child.
ChildResult runChild(const std::string& program, const ChildOptions& options);

// The processor masks a test run gets unless its arguments choose their own:
// "/app_cpu_affinity=" and "/rendering_cpu_affinity=" with every processor
// the test may use. Under the default masks the whole process stays on
// processor 0, and Mesa's software rasterizer with it: that halves llvmpipe's
// speed and puts every run of a parallel suite on the same processor. What
// the masks do is the placement test's own subject.
std::vector<std::string> withEveryProcessor(std::vector<std::string> arguments);

// How the tuftrun binary under test is started, before its display is
// chosen: software OpenGL, `environment` added, the processor masks of
// withEveryProcessor, and the engine's test hooks and the sysfs root never
// inherited from the test's environment.
ChildOptions tuftrunOptions(std::vector<std::string> arguments, const std::string& workDir,
                            std::map<std::string, std::string> environment, std::chrono::milliseconds timeLimit,
                            std::function<void(int pid)> whileRunning = {});

// The tuftrun binary under test, on the given X display.
ChildResult runTuftrun(const std::string& display, std::vector<std::string> arguments, const std::string& workDir,
                       std::chrono::milliseconds timeLimit = std::chrono::milliseconds(60000),
                       std::function<void(int pid)> whileRunning = {});
// The same with environment of its own (the engine's test hooks, sensor
// roots); the test hooks are never inherited from the test's environment.
ChildResult runTuftrun(const std::string& display, std::vector<std::string> arguments, const std::string& workDir,
                       const std::map<std::string, std::string>& environment, std::chrono::milliseconds timeLimit,
                       std::function<void(int pid)> whileRunning = {});

// A tool (xdotool, glxinfo, ...) on the given X display, with the software
// OpenGL the program runs with there.
ChildResult runOnDisplay(const std::string& program, std::vector<std::string> arguments, const std::string& display,
                         std::chrono::milliseconds timeLimit = std::chrono::milliseconds(20000));

// Whether the process has ended (exited, reaped or not): for a test that
// watches a child while it runs, e.g. to stop watching once it is gone.
bool processHasEnded(int pid);

// A fresh empty directory under the test's temporary folder.
std::string makeTempDir(const std::string& prefix);
std::string readFile(const std::string& path);

} // namespace testsupport
