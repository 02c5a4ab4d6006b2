#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// The X windows a process has on `display` (xdotool's answer; none when it
// has none yet).
std::vector<std::string> windowsOfProcess(const std::string& display, int pid);

// Sends `key` (an xdotool key name such as "Escape" or "F9") to every window
// of the process.
void sendKeyToProcess(const std::string& display, int pid, const std::string& key);

// Waits until `path` exists with some content, at most `limit`, then a little
// longer so that its writer can finish. False when it never came.
bool waitForFile(const std::string& path, std::chrono::milliseconds limit);

} // namespace testsupport
