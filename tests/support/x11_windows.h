#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Runs xdotool on `display` with the given arguments (bounded); its output.
std::string xdotool(const std::string& display, std::vector<std::string> arguments);

// The X windows a process has on `display` (xdotool's answer; none when it
// has none yet).
std::vector<std::string> windowsOfProcess(const std::string& display, int pid);

// The visible windows of the process titled exactly `title`, leaving out the
// ones of `skipWidth` x `skipHeight` (a full-screen window that shares the
// caption of the program's dialogs and message boxes).
std::vector<std::string> visibleWindowsTitled(const std::string& display, int pid, const std::string& title,
                                              int skipWidth, int skipHeight);

// The first of visibleWindowsTitled once `ready` says so, asked every 100 ms
// at most `attempts` times; empty when none showed.
std::string waitForWindowTitled(const std::string& display, int pid, const std::string& title, int skipWidth,
                                int skipHeight, const std::function<bool()>& ready, int attempts);

// The first visible window on `display` titled exactly `title` (whichever
// process has it), waiting for it at most `wait` (a wait of 0 looks once);
// empty when none showed.
std::string waitForWindow(const std::string& display, const std::string& title, std::chrono::milliseconds wait);

// Sends `key` (an xdotool key name such as "Escape" or "F9") to every window
// of the process.
void sendKeyToProcess(const std::string& display, int pid, const std::string& key);

// What a test runs beside a Stability Test, which does not end by itself:
// once `path` has been written, Escape goes to the program's windows.
std::function<void(int pid)> escapeOnceWritten(const std::string& display, const std::string& path);

// Waits until `path` exists with some content, at most `limit`. For files
// that appear whole (written under another name and renamed): the engine's
// frame grabs and the screenshots. False when it never came.
bool waitForFile(const std::string& path, std::chrono::milliseconds limit);

} // namespace testsupport
