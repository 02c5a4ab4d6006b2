#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// The X windows a process has on `display` (xdotool's answer; none when it
// has none yet).
std::vector<std::string> windowsOfProcess(const std::string& display, int pid);

// The visible windows of the process titled exactly `title`, leaving out the
// ones of `skipWidth` x `skipHeight` (a full-screen window that shares the
// caption of the program's dialogs and message boxes).
std::vector<std::string> visibleWindowsTitled(const std::string& display, int pid, const std::string& title,
                                              int skipWidth, int skipHeight);

// Sends `key` (an xdotool key name such as "Escape" or "F9") to every window
// of the process.
void sendKeyToProcess(const std::string& display, int pid, const std::string& key);

// Waits until `path` exists with some content, at most `limit`, then a little
// longer so that its writer can finish. False when it never came.
bool waitForFile(const std::string& path, std::chrono::milliseconds limit);

} // namespace testsupport
