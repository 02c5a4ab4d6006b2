/*
 * Finds and drives X windows on a given display through xdotool: windows of a process, windows by
 * exact title, keys sent to them, and waits for windows or files. Every query goes through
 * xdotool(), which runs the tool as a child with DISPLAY set and a 10-second limit and returns its
 * standard output, one window id per line for searches. The waiters poll at fixed steps: 100 ms
 * for a process's titled window, 200 ms for any titled window, 50 ms for a file.
 */
#include "tests/support/x11_windows.h"

#include "tests/support/child_process.h"

#include <sys/stat.h>

#include <sstream>
#include <thread>

namespace testsupport {

namespace {
constexpr std::chrono::milliseconds xdotoolLimit{10000};
} // namespace

std::string xdotool(const std::string& display, std::vector<std::string> arguments)
{
    ChildOptions options;
    options.arguments = std::move(arguments);
    options.environment["DISPLAY"] = display;
    options.timeLimit = xdotoolLimit;
    // The exit status is dropped: callers judge only by the lines printed.
    return runChild("/usr/bin/xdotool", options).out;
}

std::vector<std::string> windowsOfProcess(const std::string& display, int pid)
{
    std::istringstream found(xdotool(display, {"search", "--pid", std::to_string(pid)}));
    std::vector<std::string> windows;
    // Blank lines, such as the one after the last newline, are no window.
    for (std::string line; std::getline(found, line);)
        if (!line.empty())
            windows.push_back(line);
    return windows;
}

std::vector<std::string> visibleWindowsTitled(const std::string& display, int pid, const std::string& title,
                                              int skipWidth, int skipHeight)
{
    // A skip size of 1024x768 gives "Geometry: 1024x768", the line getwindowgeometry prints for a
    // window of exactly that size.
    const std::string skipped = "Geometry: " + std::to_string(skipWidth) + "x" + std::to_string(skipHeight);
    std::istringstream found(
        // --all: xdotool's default is --any, which would take every window
        // of the process, whatever its title.
        xdotool(display,
                {"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^" + title + "$"}));
    std::vector<std::string> windows;
    for (std::string line; std::getline(found, line);)
        if (!line.empty() && xdotool(display, {"getwindowgeometry", line}).find(skipped) == std::string::npos)
            windows.push_back(line);
    return windows;
}

void sendKeyToProcess(const std::string& display, int pid, const std::string& key)
{
    for (const std::string& window : windowsOfProcess(display, pid))
        xdotool(display, {"key", "--window", window, key});
}

std::string waitForWindowTitled(const std::string& display, int pid, const std::string& title, int skipWidth,
                                int skipHeight, const std::function<bool()>& ready, int attempts)
{
    for (int i = 0; i < attempts; ++i) {
        // The windows are searched for only while ready() holds; the sleep follows every attempt,
        // so 50 attempts wait about 5 s in sleeps alone.
        if (ready()) {
            const std::vector<std::string> windows = visibleWindowsTitled(display, pid, title, skipWidth, skipHeight);
            if (!windows.empty())
                return windows.front();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

std::string waitForWindow(const std::string& display, const std::string& title, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) { // one look at least, even with no wait
        const std::string found = xdotool(display, {"search", "--onlyvisible", "--name", "^" + title + "$"});
        if (!found.empty())
            return found.substr(0, found.find('\n'));
        // The deadline is checked after the look, so a wait of 0 still looks once.
        if (std::chrono::steady_clock::now() >= deadline)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

bool waitForFile(const std::string& path, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    struct stat info {};
    // A file of size 0 counts as not there yet, as does one that stat cannot reach.
    while (!(stat(path.c_str(), &info) == 0 && info.st_size > 0)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::function<void(int pid)> escapeOnceWritten(const std::string& display, const std::string& path)
{
    return [display, path](int pid) {
        // Escape goes out even when the file never came, once the 60 s have run, so the program is
        // asked to end either way.
        waitForFile(path, std::chrono::milliseconds(60000));
        sendKeyToProcess(display, pid, "Escape");
    };
}

} // namespace testsupport
