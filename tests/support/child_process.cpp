/*
 * Runs programs as children in their own process group, gathering stdout and stderr through pipes
 * until both close or a time limit passes. It then reaps the child and checks stderr for sanitizer
 * reports. The tuftrun helpers build ChildOptions on top of this: software GL, processor-affinity
 * arguments, a chosen display and removal of inherited test variables. Temporary directories made
 * here are registered with one function-local static and removed when the program ends, unless a
 * test failed.
 */
#include "tests/support/child_process.h"
#include "tests/support/sanitizer_reports.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

ChildResult runChild(const std::string& program, const ChildOptions& options)
{
    ChildResult result;
    int outPipe[2], errPipe[2];
    // When a pipe cannot be made, the default result is returned and no child is started.
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return result;

    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), options.arguments.begin(), options.arguments.end());

    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(errPipe[0]);
        // Making the child its own process group leader lets kill(-pid, ...) reach every process
        // it starts, not only itself.
        setpgid(0, 0);
        // Unsetting comes first, so a name that is both listed for removal and given a value ends
        // up set.
        for (const auto& name : options.unsetEnvironment)
            unsetenv(name.c_str());
        for (const auto& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv;
        for (auto& argument : argvStrings)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes the write ends; otherwise read would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0)
        return result;

    std::thread helper;
    if (options.whileRunning)
        helper = std::thread([&options, pid] { options.whileRunning(int(pid)); });

    const auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(-pid, SIGKILL);
            break;
        }
        // The wait is capped at 200 ms so the deadline is checked at least that often.
        if (poll(fds, 2, int(std::min<long long>(left.count(), 200))) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            // End of file or a read error closes that pipe; the loop ends once both are closed.
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, size_t(n));
            }
        }
    }
    for (auto& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    // The output may close before the process ends; the time limit holds there too.
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(-pid, SIGKILL);
            // After the kill, a blocking wait reaps the child.
            waitpid(pid, &status, 0);
            break;
        }
        usleep(20'000);
    }
    if (helper.joinable())
        helper.join();
    // A child killed by a signal, including on timeout, leaves exitStatus at its default.
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    expectNoSanitizerReport(result.err, program);
    return result;
}

bool processHasEnded(int pid)
{
    // /proc/PID/stat: "PID (NAME) STATE ..."; the name may hold blanks and
    // brackets, so the state is read after the last ')'.
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // For "42 (a) b) S 1 ...", the last ')' stands right before " S", so the state read is 'S'. An
    // empty or cut-off file, as when the process is gone, counts as ended.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return true;
    const char state = stat[close + 2];
    // A zombie 'Z' or a dead 'X' process has ended, though its entry still exists.
    return state == 'Z' || state == 'X';
}

ChildResult runTuftrun(const std::string& display, std::vector<std::string> arguments, const std::string& workDir,
                       std::chrono::milliseconds timeLimit, std::function<void(int pid)> whileRunning)
{
    // Delegates with an empty extra environment.
    return runTuftrun(display, std::move(arguments), workDir, {}, timeLimit, std::move(whileRunning));
}

ChildResult runTuftrun(const std::string& display, std::vector<std::string> arguments, const std::string& workDir,
                       const std::map<std::string, std::string>& environment, std::chrono::milliseconds timeLimit,
                       std::function<void(int pid)> whileRunning)
{
    ChildOptions options =
        tuftrunOptions(std::move(arguments), workDir, environment, timeLimit, std::move(whileRunning));
    // DISPLAY is set after the caller's environment, so it always wins. The two other names are
    // removed before runChild applies values, so a caller's own QT_QPA_PLATFORM or WAYLAND_DISPLAY
    // still reaches the child.
    options.environment["DISPLAY"] = display;
    options.unsetEnvironment.insert(options.unsetEnvironment.end(), {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"});
    return runChild(TUFTRUN_BINARY, options);
}

std::vector<std::string> withEveryProcessor(std::vector<std::string> arguments)
{
    // An argument that already sets an affinity leaves the arguments unchanged.
    for (const std::string& argument : arguments)
        if (argument.find("_cpu_affinity=") != std::string::npos)
            return arguments;
    // The program reads a mask as a signed decimal number: the processors
    // the test may use among the first 31.
    cpu_set_t set;
    CPU_ZERO(&set);
    // With processors 0 to 3 allowed, the mask is 15. Processor 31 and above are left out, so the
    // mask stays positive in a signed 32-bit number.
    unsigned long mask = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < 31; ++cpu)
            if (CPU_ISSET(cpu, &set))
                mask |= 1ul << cpu;
    // Without a usable affinity set, nothing is added.
    if (mask == 0)
        return arguments;
    arguments.push_back("/app_cpu_affinity=" + std::to_string(mask));
    arguments.push_back("/rendering_cpu_affinity=" + std::to_string(mask));
    return arguments;
}

ChildOptions tuftrunOptions(std::vector<std::string> arguments, const std::string& workDir,
                            std::map<std::string, std::string> environment, std::chrono::milliseconds timeLimit,
                            std::function<void(int pid)> whileRunning)
{
    ChildOptions options;
    options.arguments = withEveryProcessor(std::move(arguments));
    options.environment = std::move(environment);
    // Forced over any value the caller gave.
    options.environment["LIBGL_ALWAYS_SOFTWARE"] = "1";
    // Each listed variable is removed from the child's environment unless the caller gives it a
    // value.
    for (const char* inherited : {"OV_TEST_FAULTS", "OV_TEST_GRAB", "OV_TEST_TIMER_RATE", "OV_TEST_CHECK_RATE",
                                 "TUFTRUN_SYSFS_ROOT"})
        if (!options.environment.count(inherited))
            options.unsetEnvironment.push_back(inherited);
    options.workingDirectory = workDir;
    options.timeLimit = timeLimit;
    options.whileRunning = std::move(whileRunning);
    return options;
}

// No working directory is set, so the child keeps the caller's.
ChildResult runOnDisplay(const std::string& program, std::vector<std::string> arguments, const std::string& display,
                         std::chrono::milliseconds timeLimit)
{
    ChildOptions options;
    options.arguments = std::move(arguments);
    options.environment["DISPLAY"] = display;
    options.environment["LIBGL_ALWAYS_SOFTWARE"] = "1";
    options.timeLimit = timeLimit;
    return runChild(program, options);
}

namespace {

// The folders a test program made, removed when it ends (each test runs in a
// process of its own) so that runs do not pile up in /tmp. After a failure
// they stay for a look, and the program says where.
class TempDirs {
public:
    void add(std::string path) { paths_.push_back(std::move(path)); }
    ~TempDirs()
    {
        // The static is destroyed at program exit, after all tests, so Failed covers every test of
        // the program.
        const bool failed = ::testing::UnitTest::GetInstance()->Failed();
        for (const auto& path : paths_) {
            if (failed) {
                std::fprintf(stderr, "kept for a look: %s\n", path.c_str());
                continue;
            }
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }

private:
    std::vector<std::string> paths_;
};

TempDirs& tempDirs()
{
    // Built on first use and destroyed at exit, and that destruction does the cleanup.
    static TempDirs dirs;
    return dirs;
}

} // namespace

std::string makeTempDir(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X's, so prefix "srv"
    // gives /tmp/srv- followed by six generated characters.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return {};
    tempDirs().add(pattern);
    return pattern;
}

// A missing or unreadable file gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace testsupport
