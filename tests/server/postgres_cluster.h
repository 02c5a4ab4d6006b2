#pragma once
#include <string>
#include <vector>

namespace servertest {

// A throwaway PostgreSQL cluster in a temporary directory: initdb, then a
// server on a Unix socket in that directory (no TCP), stopped and removed by
// the destructor. As root, the cluster runs as the unprivileged postgres user.
class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool running() const { return running_; }
    // Why it did not start, for the test's message.
    const std::string& failure() const { return failure_; }
    // "postgresql://tuftrun@/postgres?host=DIR&port=PORT"
    std::string uri() const;

    // Stops the database server (fast: sessions are ended) and starts it
    // again; true when it runs again.
    bool restart();
    // SIGSTOP to the database server and every backend (a machine that
    // hangs: sockets stay open, nothing answers); thaw() continues them.
    void freeze();
    void thaw();

private:
    std::vector<int> serverProcesses() const;
    std::vector<int> frozen_;
    std::string run(const std::string& command);
    std::string directory_;
    int port_ = 0;
    bool running_ = false;
    std::string failure_;
};

// Where Debian's PostgreSQL 15 programs are.
inline constexpr const char* postgresBin = "/usr/lib/postgresql/15/bin";

} // namespace servertest
