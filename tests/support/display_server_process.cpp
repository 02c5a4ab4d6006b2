/*
 * Starts an X server that picks its own free display number and reports it through a pipe given by
 * "-displayfd", and stops that server again when the object goes. The constructor forks and execs
 * the server, then reads the number from the pipe. An empty display_ means the server did not
 * start or never reported. The destructor hands the pid to stopServerProcess.
 */
#include "tests/support/display_server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

DisplayServerProcess::DisplayServerProcess(const std::string& program, const std::vector<std::string>& arguments,
                                           const std::string& display)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    const std::string fd = std::to_string(pipeFds[1]);
    std::vector<const char*> argv{program.c_str(), "-displayfd", fd.c_str()};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    pid_ = fork();
    // In the child, output is silenced and DISPLAY is set only for a nested server; 127 is the
    // exit status if exec fails.
    if (pid_ == 0) {
        close(pipeFds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
        execvp(program.c_str(), const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    // The parent must close its write end, or a server that dies without writing would never make
    // the read see end of file.
    close(pipeFds[1]);
    if (pid_ < 0) {
        close(pipeFds[0]);
        return;
    }
    // The server writes its display number once it accepts connections; a
    // server that is not installed closes the pipe at once.
    std::string number;
    pollfd poller{pipeFds[0], POLLIN, 0};
    // Reads one byte at a time until a newline, end of file, or ten seconds pass with nothing to
    // read; "12\n" gives ":12".
    while (poll(&poller, 1, 10000) > 0) {
        char c;
        if (read(pipeFds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(pipeFds[0]);
    if (!number.empty())
        display_ = ":" + number;
}

void stopServerProcess(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    // Up to 50 checks 100 ms apart give the five seconds before SIGKILL.
    for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        usleep(100'000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

DisplayServerProcess::~DisplayServerProcess()
{
    stopServerProcess(pid_);
}

} // namespace testsupport
