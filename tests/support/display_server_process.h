#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// Stops a server this test started: SIGTERM, then SIGKILL when it has not
// ended within five seconds; reaped either way. Nothing for a pid <= 0.
void stopServerProcess(pid_t pid);

// An X server started for one test with "-displayfd", so that it picks a
// free display number itself and says which once it accepts connections.
// Stopped (SIGTERM, then SIGKILL after five seconds) when the object goes.
class DisplayServerProcess {
public:
    // `arguments` follow the program name and "-displayfd N"; `display`, when
    // not empty, is the DISPLAY the server itself runs on (a nested server).
    DisplayServerProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& display = {});
    ~DisplayServerProcess();
    DisplayServerProcess(const DisplayServerProcess&) = delete;
    DisplayServerProcess& operator=(const DisplayServerProcess&) = delete;

    bool running() const { return pid_ > 0 && !display_.empty(); }
    // ":N"
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace testsupport
