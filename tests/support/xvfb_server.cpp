#include "tests/support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

namespace testsupport {

XvfbServer::XvfbServer(int width, int height)
{
    // Each server gets a display number of its own choosing: left to pick the
    // lowest free one, servers that start at the same moment (tests of
    // several suites run side by side) can race for it and end up
    // unreachable. A taken or failed number is simply tried again.
    std::random_device entropy;
    for (int attempt = 0; attempt < 8 && display_.empty(); ++attempt) {
        const int number = 100 + int(entropy() % 30000u);
        if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
            continue;
        start(width, height, number);
    }
}

void XvfbServer::start(int width, int height, int number)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(pipeFds[1]);
    const std::string display = ":" + std::to_string(number);
    pid_ = fork();
    if (pid_ == 0) {
        close(pipeFds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "+extension", "GLX", "+extension", "RANDR", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid_ < 0) {
        close(pipeFds[0]);
        return;
    }
    // The server writes its display number once it accepts connections; one
    // that cannot have the number ends without writing it.
    std::string written;
    pollfd poller{pipeFds[0], POLLIN, 0};
    while (poll(&poller, 1, 10000) > 0) {
        char c;
        if (read(pipeFds[0], &c, 1) != 1 || c == '\n')
            break;
        written += c;
    }
    close(pipeFds[0]);
    if (!written.empty()) {
        display_ = ":" + written;
        return;
    }
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

XvfbServer::~XvfbServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            usleep(100'000);
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
}

} // namespace testsupport
