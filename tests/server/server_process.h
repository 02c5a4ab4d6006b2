#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace servertest {

// The real tuftrun-score-server on an ephemeral loopback port, its stderr in
// a file. Every wait is bounded; the destructor kills what is left.
class ServerProcess {
public:
    // Starts the binary in `directory` with --listen 127.0.0.1:0 (unless the
    // arguments give --listen) and the given further arguments, and waits (at
    // most 15 s) for its "listening" line.
    ServerProcess(const std::string& directory, std::vector<std::string> arguments);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    int pid() const { return pid_; }
    std::string log() const;

    // SIGTERM, then waits at most `limit` for the exit; the exit status, or -1
    // when it did not end normally in time (it is then killed).
    int stop(std::chrono::milliseconds limit = std::chrono::milliseconds(15000));
    // SIGKILL and reap.
    void kill9();

private:
    int pid_ = -1;
    int port_ = 0;
    std::string logPath_;
    size_t logStart_ = 0; // this start's part of a log shared by several starts
    void expectCleanLog() const;
};

// Runs the binary to its end with the given arguments (bounded), for --help and
// bad command lines: exit status and stdout+stderr.
struct Finished {
    int exitStatus = -1;
    std::string output;
};
Finished runServerToEnd(const std::vector<std::string>& arguments);

} // namespace servertest
