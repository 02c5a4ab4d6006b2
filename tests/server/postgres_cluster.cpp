#include "tests/server/postgres_cluster.h"

#include "tests/server/raw_http.h"

#include "tests/support/child_process.h"

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace servertest {

std::string PostgresCluster::run(const std::string& command)
{
    // Through the shell with std::system rather than a pipe-reading runner:
    // the database server that pg_ctl leaves behind would inherit and hold a
    // pipe open. `timeout` bounds every step; initdb refuses root, so as root
    // the commands run as the postgres user.
    std::string quoted = "'";
    for (char c : command)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    std::string line = "timeout 60 " + std::string(geteuid() == 0 ? "runuser -u postgres -- " : "") + "/bin/sh -c " +
                       quoted + " </dev/null >>" + directory_ + "/commands.out 2>&1";
    int status = std::system(line.c_str());
    if (status != 0)
        return command + " failed (" + std::to_string(status) + "): " + testsupport::readFile(directory_ + "/commands.out");
    return {};
}

PostgresCluster::PostgresCluster()
{
    directory_ = testsupport::makeTempDir("tuftrun-pg");
    if (directory_.empty()) {
        failure_ = "no temporary directory";
        return;
    }
    if (geteuid() == 0) {
        passwd* user = getpwnam("postgres");
        if (!user) {
            failure_ = "no postgres user (is Debian's postgresql package installed?)";
            return;
        }
        if (chown(directory_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            failure_ = "cannot hand the directory to postgres";
            return;
        }
    }
    // The number names the socket file; with no TCP listener it only has to
    // be unique within the directory, but a free one avoids doubt.
    port_ = freeLoopbackPort();
    std::string bin = postgresBin;
    failure_ = run(bin + "/initdb -D " + directory_ + "/data -A trust -U tuftrun >/dev/null");
    if (!failure_.empty())
        return;
    failure_ = run(bin + "/pg_ctl -D " + directory_ + "/data -o \"-k " + directory_ + " -p " +
                   std::to_string(port_) + " -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off\" -l " + directory_ + "/log -w -t 30 start");
    running_ = failure_.empty();
}

PostgresCluster::~PostgresCluster()
{
    thaw();
    if (running_)
        run(std::string(postgresBin) + "/pg_ctl -D " + directory_ + "/data -m immediate -w -t 30 stop");
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

bool PostgresCluster::restart()
{
    failure_ = run(std::string(postgresBin) + "/pg_ctl -D " + directory_ + "/data -m fast -w -t 30 restart");
    running_ = failure_.empty();
    return running_;
}

std::vector<int> PostgresCluster::serverProcesses() const
{
    std::vector<int> pids;
    int postmaster = std::atoi(testsupport::readFile(directory_ + "/data/postmaster.pid").c_str());
    if (postmaster <= 0)
        return pids;
    pids.push_back(postmaster);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The parent is the fourth field of /proc/PID/stat, after the
        // parenthesised command name.
        std::string stat = testsupport::readFile(entry.path().string() + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %*c %d", &parent) == 1 && parent == postmaster)
            pids.push_back(std::stoi(name));
    }
    return pids;
}

void PostgresCluster::freeze()
{
    frozen_ = serverProcesses();
    for (int pid : frozen_)
        kill(pid, SIGSTOP);
}

void PostgresCluster::thaw()
{
    for (int pid : frozen_)
        kill(pid, SIGCONT);
    frozen_.clear();
}

std::string PostgresCluster::uri() const
{
    return "postgresql://tuftrun@/postgres?host=" + directory_ + "&port=" + std::to_string(port_);
}

} // namespace servertest
