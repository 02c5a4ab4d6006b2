// The timer check against a real web server at its Debian defaults: Apache
// 2.4 with PHP keeps a connection alive for 5 s after an answer and then
// closes it, just when the check's second request is due.
#include "scores/timer_sanity_check.h"
#include "platform/scheduler.h"
#include "tests/support/child_process.h"
#include "tests/support/score_test_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr const char* apacheBinary = "/usr/sbin/apache2";
constexpr const char* apacheModules = "/usr/lib/apache2/modules";
constexpr const char* phpModule = "/usr/lib/apache2/modules/libphp8.2.so";

bool writeFile(const std::string& path, const std::string& text, mode_t mode)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return file && chmod(path.c_str(), mode) == 0;
}

bool acceptsConnections(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// A private Apache in the foreground, in a process group of its own, on a
// loopback port, from a configuration of its own in `dir`: prefork and
// mod_php, the default keep-alive settings, its own pid file, logs and
// document root with benchmarks/timer.php. Stopped, with all its children,
// when the object goes, however the test ended.
class PrivateApache {
public:
    explicit PrivateApache(const std::string& dir) : dir_(dir)
    {
        // The workers run as www-data when started as root and must read the
        // document root.
        const std::string root = dir + "/www";
        if (chmod(dir.c_str(), 0755) != 0 || mkdir(root.c_str(), 0755) != 0 ||
            mkdir((root + "/benchmarks").c_str(), 0755) != 0 ||
            !writeFile(root + "/benchmarks/timer.php", "[<?php echo time(); ?>]", 0644))
            return;
        port_ = testsupport::refusedPort(); // free a moment ago
        std::ostringstream config;
        config << "ServerRoot " << apacheModules << "/..\n"
               << "ServerName 127.0.0.1\n"
               << "Listen 127.0.0.1:" << port_ << "\n"
               << "LoadModule mpm_prefork_module " << apacheModules << "/mod_mpm_prefork.so\n"
               // A worker ready for every check at once: with the default
               // five, the sixth connection waits for a worker to be forked
               // (up to a second), and a first answer that late against a
               // prompt second one makes the whole-second readings straddle
               // a second. The keep-alive settings stay at their defaults.
               << "StartServers 10\nMinSpareServers 10\nMaxSpareServers 20\n"
               << "LoadModule authz_core_module " << apacheModules << "/mod_authz_core.so\n"
               << "LoadModule php_module " << phpModule << "\n"
               << (geteuid() == 0 ? "User www-data\nGroup www-data\n" : "")
               << "PidFile " << dir << "/apache.pid\n"
               << "DefaultRuntimeDir " << dir << "\n"
               << "ErrorLog " << dir << "/error.log\n"
               // The client's port tells the connections apart.
               << "CustomLog " << dir << "/access.log \"%{remote}p %r %{usec}t %D\"\n"
               << "DocumentRoot " << root << "\n"
               << "<Directory />\n  Require all granted\n</Directory>\n"
               << "<FilesMatch \"\\.php$\">\n  SetHandler application/x-httpd-php\n</FilesMatch>\n";
        const std::string configPath = dir + "/apache.conf";
        if (!writeFile(configPath, config.str(), 0644))
            return;

        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            const int out = open((dir + "/apache.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            execl(apacheBinary, apacheBinary, "-f", configPath.c_str(), "-DFOREGROUND", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid_ > 0)
            setpgid(pid_, pid_);
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1; // ended at its start: the log says why
                break;
            }
            if (acceptsConnections(port_)) {
                ready_ = true;
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
    }

    ~PrivateApache() { stop(); }
    PrivateApache(const PrivateApache&) = delete;
    PrivateApache& operator=(const PrivateApache&) = delete;

    // Ends Apache and its workers; their logs are complete afterwards.
    void stop()
    {
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(-pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        // Workers that outlived their parent go with the group.
        kill(-pid_, SIGKILL);
        pid_ = -1;
    }

    bool ready() const { return ready_; }
    uint16_t port() const { return port_; }
    std::string logs() const
    {
        return testsupport::readFile(dir_ + "/apache.out") + testsupport::readFile(dir_ + "/error.log");
    }
    // The access log's lines: the client's port, the request line, when it
    // was received (microseconds since the epoch) and how long it took (µs).
    std::vector<std::string> accesses() const
    {
        std::vector<std::string> lines;
        std::istringstream log(testsupport::readFile(dir_ + "/access.log"));
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string dir_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
    bool ready_ = false;
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

// Several honest checks side by side, each in its real five seconds: every
// one is sane, whichever side of Apache's 5 s its second request lands on
// (sent on the same connection, or once more on a new one when Apache had
// closed it).
TEST(ApacheTimerCheck, HonestChecksAgainstApacheWithPhpAreSane)
{
    if (access(apacheBinary, X_OK) != 0 || access(phpModule, R_OK) != 0)
        GTEST_SKIP() << "needs Apache 2.4 with mod_php (Debian packages apache2 and libapache2-mod-php)";
    PrivateApache apache(testsupport::makeTempDir("tuftrun-apache"));
    ASSERT_TRUE(apache.ready()) << apache.logs();

    constexpr size_t checks = 6;
    std::vector<TimerCheckResult> results(checks, timerCheckNoConnection);
    std::vector<std::thread> threads;
    // PHP's time() counts whole seconds. A check whose first request leaves
    // s seconds into a second reads the server's clock at s + L1 and, 5 s +
    // e later (e: the check's own oversleep), at s + 5 + e + L2 (L1, L2: the
    // two answers' latencies); the readings differ by 6 instead of 5 once
    // s + e + L2 reaches a whole second. On a loaded machine e and L2 reach
    // hundreds of milliseconds: that is the whole-second protocol, not what
    // this test is about. Starting every check just after a second begins
    // leaves almost a whole second for them.
    const auto sinceSecond = std::chrono::system_clock::now().time_since_epoch() % 1s;
    std::this_thread::sleep_for((1s - sinceSecond + 20ms) % 1s);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < checks; ++i) {
        threads.emplace_back([&, i] {
            // Spread a little, so that new connections and kept-alive ones
            // interleave in Apache's workers.
            std::this_thread::sleep_for(std::chrono::milliseconds(10 * i));
            const TimerCheckSetup setup = systemTimerCheckSetup(ScoreServer{"127.0.0.1", apache.port()});
            results[i] = runTimerSanityCheck(setup, platform::systemScheduler().processAffinityMask());
        });
    }
    for (auto& thread : threads)
        thread.join();
    const auto took = std::chrono::steady_clock::now() - start;
    apache.stop();

    for (size_t i = 0; i < checks; ++i)
        EXPECT_EQ(results[i], timerCheckSane) << "check " << i << "\n"
                                              << apache.logs() << "requests (client port, request, "
                                              << "received in microseconds since the epoch, took µs):\n"
                                              << joined(apache.accesses());
    EXPECT_LT(took, 12s);
    const std::vector<std::string> accesses = apache.accesses();
    EXPECT_GE(accesses.size(), 2 * checks);
    std::set<std::string> ports;
    for (const std::string& line : accesses) {
        EXPECT_NE(line.find("GET /benchmarks/timer.php HTTP/1.1"), std::string::npos) << line;
        ports.insert(line.substr(0, line.find(' ')));
    }
    // Informative: how many second requests went on a new connection.
    std::printf("%zu checks, %zu requests on %zu connections\n", checks, accesses.size(), ports.size());
}
