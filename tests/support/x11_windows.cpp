#include "tests/support/x11_windows.h"

#include "tests/support/child_process.h"

#include <sys/stat.h>

#include <sstream>
#include <thread>

namespace testsupport {

namespace {
constexpr std::chrono::milliseconds xdotoolLimit{10000};
} // namespace

std::vector<std::string> windowsOfProcess(const std::string& display, int pid)
{
    ChildOptions options;
    options.arguments = {"search", "--pid", std::to_string(pid)};
    options.environment["DISPLAY"] = display;
    options.timeLimit = xdotoolLimit;
    std::istringstream found(runChild("/usr/bin/xdotool", options).out);
    std::vector<std::string> windows;
    for (std::string line; std::getline(found, line);)
        if (!line.empty())
            windows.push_back(line);
    return windows;
}

std::vector<std::string> visibleWindowsTitled(const std::string& display, int pid, const std::string& title,
                                              int skipWidth, int skipHeight)
{
    auto xdotool = [&](std::vector<std::string> arguments) {
        ChildOptions options;
        options.arguments = std::move(arguments);
        options.environment["DISPLAY"] = display;
        options.timeLimit = xdotoolLimit;
        return runChild("/usr/bin/xdotool", options).out;
    };
    const std::string skipped = "Geometry: " + std::to_string(skipWidth) + "x" + std::to_string(skipHeight);
    std::istringstream found(
        xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^" + title + "$"}));
    std::vector<std::string> windows;
    for (std::string line; std::getline(found, line);)
        if (!line.empty() && xdotool({"getwindowgeometry", line}).find(skipped) == std::string::npos)
            windows.push_back(line);
    return windows;
}

void sendKeyToProcess(const std::string& display, int pid, const std::string& key)
{
    for (const std::string& window : windowsOfProcess(display, pid)) {
        ChildOptions send;
        send.arguments = {"key", "--window", window, key};
        send.environment["DISPLAY"] = display;
        send.timeLimit = xdotoolLimit;
        runChild("/usr/bin/xdotool", send);
    }
}

bool waitForFile(const std::string& path, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    struct stat info {};
    while (!(stat(path.c_str(), &info) == 0 && info.st_size > 0)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // let the writer finish
    return true;
}

} // namespace testsupport
