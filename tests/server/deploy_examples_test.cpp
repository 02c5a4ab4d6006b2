// The deployment examples in examples/deploy, run for real: the nginx site
// with Debian's nginx in front of the server, the systemd unit through
// systemd's own checker.
#include "server/sqlite_store.h"

#include "tests/server/raw_http.h"
#include "tests/server/server_process.h"
#include "tests/support/child_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

using servertest::bracketed;
using servertest::freeLoopbackPort;
using servertest::RawConnection;
using servertest::ServerProcess;
using servertest::statusOf;

namespace {

// Replaces only the first occurrence of `from`. When the text is absent it records a non-fatal
// failure naming it and returns the text unchanged, so a changed example file shows up as a failed
// test rather than an nginx config that was silently left unedited.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "the example no longer has " << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A fixed 22-field data line. Every submission in the nginx test sends this same line, so the
// source address is the only thing that tells the stored rows apart.
const std::string validationLine = "0|5123|60|1|1280|1024|4|1|4098|26591|3000|1|NULL|Red%20Fox|AMD%20Ryzen|"
                                   "Debian|llvmpipe|Mesa|00-1A-2B-3C-4D-5E|NULL|NULL|61_78";

// One validation through the proxy from the local address `from`.
int submitFrom(const std::string& from, int port)
{
    // Binding to `from` makes nginx see a distinct peer for each client address. The forged
    // X-Forwarded-For value must not reach the stored rows. A failed send yields 0, which then
    // fails the caller's comparison with 200 or 429.
    RawConnection c("127.0.0.1", port, from);
    if (!c.send("GET /benchmarks/validate_tuftrun.php?vd=" + validationLine + " HTTP/1.1\r\nHost: scores\r\n"
                "X-Forwarded-For: 203.0.113.9\r\n\r\n"))
        return 0;
    return statusOf(c.readAnswer());
}

} // namespace

// Runs the shipped nginx site with nginx in front of the real server. The final check is on the
// database: each stored row carries the address nginx saw the client connect from.
TEST(DeployExamples, TheNginxSiteHandsTheServerTheRealClient)
{
    const std::string directory = testsupport::makeTempDir("tuftrun-nginx");
    ASSERT_FALSE(directory.empty());
    // Adds every permission bit to the temporary directory, so processes running under another
    // account can still read and write in it.
    std::filesystem::permissions(directory, std::filesystem::perms::all, std::filesystem::perm_options::add);
    // The server trusts the proxy's header only from 127.0.0.1. A limit of 2 per minute lets the
    // third submission from one client be refused.
    auto server = std::make_unique<ServerProcess>(
        directory, std::vector<std::string>{"--database", directory + "/scores.sqlite", "--trusted-proxy",
                                            "127.0.0.1", "--submissions-per-minute", "2"});
    ASSERT_TRUE(server->started()) << server->log();

    // The example site as shipped, moved to free loopback ports.
    const int proxyPort = freeLoopbackPort();
    std::string site = testsupport::readFile(std::string(TUFTRUN_SOURCE_DIR) + "/examples/deploy/tuftrun-scores.nginx");
    // The three edits move the site onto free loopback ports: listen on the proxy port, drop the
    // IPv6 listener, and point the upstream at the server's actual port.
    site = replaced(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(proxyPort) + ";");
    site = replaced(site, "listen [::]:80;", "");
    site = replaced(site, "server 127.0.0.1:8080;", "server 127.0.0.1:" + std::to_string(server->port()) + ";");
    std::ofstream(directory + "/site.nginx") << site;
    // A minimal main config around the site. `daemon off` keeps the master process in the
    // foreground, so runChild waits on nginx itself. The pid file and error log live in the
    // temporary directory.
    std::ofstream(directory + "/nginx.conf") << "daemon off;\nworker_processes 1;\npid " << directory
                                             << "/nginx.pid;\nerror_log " << directory
                                             << "/error.log;\nevents {}\nhttp {\n  access_log off;\n  include "
                                             << directory << "/site.nginx;\n}\n";

    testsupport::ChildOptions options;
    options.arguments = {"-c", directory + "/nginx.conf", "-p", directory};
    options.timeLimit = std::chrono::seconds(60);
    // Runs while nginx is alive. It polls up to 500 times, 10 ms apart (about 5 s), until the
    // proxy port accepts a connection. If it never does, the error log goes into the failure
    // message.
    options.whileRunning = [&](int pid) {
        bool up = false;
        for (int i = 0; i < 500 && !up; ++i) {
            up = RawConnection(proxyPort).connected();
            if (!up)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(up) << testsupport::readFile(directory + "/error.log");
        // The timer check through the proxy, as the client reads it.
        RawConnection timer(proxyPort);
        EXPECT_TRUE(timer.send("GET /benchmarks/timer.php HTTP/1.1\r\nHost: scores\r\n\r\n"));
        EXPECT_TRUE(bracketed(timer.readAnswer())) << "no clock through the proxy";
        // Two clients (127.0.0.2 and 127.0.0.3) behind one proxy: each has a
        // limit of its own, whatever X-Forwarded-For they forge.
        EXPECT_EQ(submitFrom("127.0.0.2", proxyPort), 200);
        EXPECT_EQ(submitFrom("127.0.0.2", proxyPort), 200);
        // The third from the same address within the minute is refused with 429.
        EXPECT_EQ(submitFrom("127.0.0.2", proxyPort), 429);
        EXPECT_EQ(submitFrom("127.0.0.3", proxyPort), 200);
        // SIGQUIT asks nginx for a graceful shutdown, which lets runChild return. Without it nginx
        // would run until the 60 s limit, and timedOut would fail the test.
        kill(pid, SIGQUIT);
    };
    // Blocks until nginx exits. The whileRunning callback above does all the requests.
    auto nginx = testsupport::runChild("/usr/sbin/nginx", options);
    EXPECT_FALSE(nginx.timedOut) << nginx.err;
    // The server is stopped before its database is opened, so every write it made is finished.
    EXPECT_EQ(server->stop(), 0);

    SqliteStore store(directory + "/scores.sqlite");
    // A default-constructed query lists every stored row.
    ScoreQuery all;
    std::multiset<std::string> addresses;
    for (const auto& row : store.list(all))
        addresses.insert(row.clientAddress);
    EXPECT_EQ(addresses, (std::multiset<std::string>{"127.0.0.2", "127.0.0.2", "127.0.0.3"}));
    std::filesystem::remove_all(directory);
}

TEST(DeployExamples, TheSystemdUnitPassesSystemdsOwnCheck)
{
    const std::string directory = testsupport::makeTempDir("tuftrun-unit");
    ASSERT_FALSE(directory.empty());
    // The unit as shipped, with the binary where this build put it.
    std::string unit =
        testsupport::readFile(std::string(TUFTRUN_SOURCE_DIR) + "/examples/deploy/tuftrun-score-server.service");
    // Points the unit at this build's binary; the verifier checks that the ExecStart program
    // exists.
    unit = replaced(unit, "/usr/local/bin/tuftrun-score-server", SCORE_SERVER_BINARY);
    std::ofstream(directory + "/tuftrun-score-server.service") << unit;
    testsupport::ChildOptions options;
    options.arguments = {"verify", directory + "/tuftrun-score-server.service"};
    options.timeLimit = std::chrono::seconds(30);
    // `systemd-analyze verify` on the unit file. Exit status 0 plus empty output means no errors
    // and no warnings.
    auto verified = testsupport::runChild("/usr/bin/systemd-analyze", options);
    EXPECT_EQ(verified.exitStatus, 0);
    // It warns about a directive it cannot read and still exits 0.
    EXPECT_EQ(verified.out + verified.err, "");
    std::filesystem::remove_all(directory);
}
