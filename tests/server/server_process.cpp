/*
 * Starts the server binary as a forked child with stderr appended to a shared log file, then finds
 * its port by polling the log for the listening line past this start's offset. The child is
 * stopped either by SIGTERM with a bounded reap, or by SIGKILL. Both stop paths set pid_ to -1 and
 * then check this start's part of the log for sanitizer reports, so the destructor only kills a
 * child that is still recorded as running.
 */
#include "tests/server/server_process.h"
#include "tests/support/sanitizer_reports.h"

#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace servertest {

namespace {

// Returns the file's bytes; a missing file gives an empty string.
std::string readWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Waits for the child's exit up to `limit`; its status, or nothing.
bool reap(int pid, std::chrono::milliseconds limit, int& status)
{
    // Polls every 10 ms. It returns false both when the deadline passes and when waitpid fails, so
    // status is only meaningful after true.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return true;
        if (done < 0 || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

ServerProcess::ServerProcess(const std::string& directory, std::vector<std::string> arguments)
    : logPath_(directory + "/server.log")
{
    std::vector<std::string> argvStrings{SCORE_SERVER_BINARY};
    // A --listen in the arguments replaces the default; port 0 lets the kernel pick a free port.
    if (std::find(arguments.begin(), arguments.end(), "--listen") == arguments.end())
        argvStrings.insert(argvStrings.end(), {"--listen", "127.0.0.1:0"});
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    // Several starts in one directory append to one log.
    int logFd = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The log's size before the fork marks where this start's output begins; the port search and
    // expectCleanLog look only past it.
    logStart_ = readWhole(logPath_).size();
    const auto logStart = logStart_;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(logFd, STDERR_FILENO);
        // Exit codes 126 and 127 tell a failed chdir from a failed execv in the child.
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv;
        for (auto& argument : argvStrings)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(logFd);
    if (pid_ < 0)
        return;
    const std::regex listening("listening on (?:127\\.0\\.0\\.1|\\[[0-9a-f:]+\\]):([0-9]+)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch match;
        std::string text = readWhole(logPath_).substr(logStart);
        if (std::regex_search(text, match, listening)) {
            port_ = std::stoi(match[1]);
            return;
        }
        int status = 0;
        // A child that exits before printing the line leaves port_ at 0 and pid_ at -1, so
        // started() is false. If 15 s pass with neither, pid_ stays set and the destructor kills
        // it.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ServerProcess::~ServerProcess()
{
    if (pid_ > 0)
        kill9();
}

void ServerProcess::expectCleanLog() const
{
    // The min keeps substr in range should the log have become shorter than the recorded start.
    testsupport::expectNoSanitizerReport(log().substr(std::min(logStart_, log().size())), "tuftrun-score-server");
}

std::string ServerProcess::log() const
{
    return readWhole(logPath_);
}

int ServerProcess::stop(std::chrono::milliseconds limit)
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    if (!reap(pid_, limit, status)) {
        kill9();
        return -1;
    }
    pid_ = -1;
    expectCleanLog();
    // Death by a signal also yields -1, as a timeout does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::kill9()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    int status = 0;
    // A blocking reap; SIGKILL cannot be caught, so the wait ends.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    expectCleanLog();
}

Finished runServerToEnd(const std::vector<std::string>& arguments)
{
    testsupport::ChildOptions options;
    options.arguments = arguments;
    options.timeLimit = std::chrono::seconds(15);
    auto result = testsupport::runChild(SCORE_SERVER_BINARY, options);
    // stdout comes wholly before stderr in the output, not interleaved as written.
    return {result.exitStatus, result.out + result.err};
}

} // namespace servertest
