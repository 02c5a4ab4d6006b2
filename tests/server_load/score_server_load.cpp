// Load figures for tuftrun-score-server: requests per second and latency
// percentiles from concurrent loopback clients, each request on a fresh
// connection as the client program makes it. Start a server first, then:
//   score_server_load PORT [clients=8] [seconds=5]
#include "tests/server/raw_http.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    long ok = 0;
    long failed = 0;
    std::vector<double> latenciesMs;
};

Figures hammer(int port, int clients, int seconds, bool validate)
{
    Figures figures;
    std::mutex mutex;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            Figures mine;
            for (long i = 0; Clock::now() < end; ++i) {
                std::string target =
                    validate ? "/benchmarks/validate_tuftrun.php?vd=0|" + std::to_string(c * 1000000 + i) +
                                   "|60|1|1280|1024|4|1|4098|26591|3000|1|NULL|Load%20Test|AMD%20Ryzen|Debian%2012|"
                                   "llvmpipe|Mesa%2022.3.6|00-1A-2B-3C-4D-5E|NULL|NULL|61_78"
                             : "/benchmarks/timer.php";
                auto start = Clock::now();
                servertest::RawConnection connection(port);
                bool sent = connection.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                std::string answer = sent ? connection.readAnswer() : std::string();
                auto took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (servertest::statusOf(answer) == 200 && servertest::bracketed(answer)) {
                    ++mine.ok;
                    mine.latenciesMs.push_back(took);
                } else {
                    ++mine.failed;
                }
            }
            std::lock_guard lock(mutex);
            figures.ok += mine.ok;
            figures.failed += mine.failed;
            figures.latenciesMs.insert(figures.latenciesMs.end(), mine.latenciesMs.begin(), mine.latenciesMs.end());
        });
    for (auto& t : threads)
        t.join();
    return figures;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PORT [clients=8] [seconds=5]\n", argv[0]);
        return 2;
    }
    int port = std::atoi(argv[1]);
    int clients = argc > 2 ? std::atoi(argv[2]) : 8;
    int seconds = argc > 3 ? std::atoi(argv[3]) : 5;
    for (bool validate : {false, true}) {
        Figures f = hammer(port, clients, seconds, validate);
        std::printf("%-11s %d clients %ds: %8.0f answers/s, failed %ld, latency p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    validate ? "validations" : "timer", clients, seconds, double(f.ok) / seconds, f.failed,
                    percentile(f.latenciesMs, 0.50), percentile(f.latenciesMs, 0.99),
                    percentile(f.latenciesMs, 1.0));
    }
    return 0;
}
