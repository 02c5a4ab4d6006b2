// Load figures for tuftrun-score-server, printed, never judged (the
// measure.sh beside it runs them all against a server and nginx):
//   score_server_load PORT [clients=8] [seconds=5]
//       requests per second and latency percentiles from concurrent loopback
//       clients, each request on a fresh connection as the client makes it
//   score_server_load slow PORT CONNECTIONS SECONDS
//       timer latency on fresh connections while CONNECTIONS others send one
//       header byte every 8 s, all in the same rounds from the first byte on
//       (the answer right behind their connecting shown apart), and when the
//       slowest answers came
//   score_server_load checks PORT N
//       N honest timer checks at once: two requests 5 s apart on one connection
//   score_server_load flood PORT SERVER_PID SECONDS
//       one connection streaming header lines; the server's largest RSS
//   score_server_load pages SQLITE_FILE ROWS
//       score page queries on a SQLite store of ROWS runs, and a validation's
//       wait while pages are read
#include "server/sqlite_store.h"
#include "tests/server/raw_http.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Totals of one run; latencies, in milliseconds, are kept only for answered requests.
struct Figures {
    long ok = 0;
    long failed = 0;
    std::vector<double> latenciesMs;
};

// Runs `clients` threads until `seconds` pass, each opening a fresh connection per request. A
// thread tallies into its own Figures and merges them under the mutex only once, when its time is
// up, so the lock never sits between requests.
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
                // Each validation gets the run number c * 1000000 + i, so client 2's sixth request
                // is 2000005. The numbers stay distinct across clients while each client makes
                // fewer than a million requests.
                std::string target =
                    validate ? "/benchmarks/validate_tuftrun.php?vd=0|" + std::to_string(c * 1000000 + i) +
                                   "|60|1|1280|1024|4|1|4098|26591|3000|1|NULL|Load%20Test|AMD%20Ryzen|Debian%2012|"
                                   "llvmpipe|Mesa%2022.3.6|00-1A-2B-3C-4D-5E|NULL|NULL|61_78"
                             : "/benchmarks/timer.php";
                // The measured time includes connecting and sending, not only the server's answer.
                auto start = Clock::now();
                servertest::RawConnection connection(port);
                bool sent = connection.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                std::string answer = sent ? connection.readAnswer() : std::string();
                auto took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                // A request counts as answered only with status 200 and an answer
                // servertest::bracketed accepts; a failed send leaves an empty answer, which
                // counts as failed.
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

// Takes the values by copy so the caller's order is kept. The index is p times the count, rounded
// down and clamped to the last. With 10 values, p 0.5 picks the sixth smallest and both p 0.99 and
// p 1.0 pick the largest; no values give 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// A complete head ending in the empty line, so the server can answer at once.
const std::string timerRequest = "GET /benchmarks/timer.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One timer request on a fresh connection: its time from the connect to the
// whole answer, and of that the connect alone; nothing when it failed.
struct TimedAnswer {
    double totalMs;
    double connectMs;
};
// Times from before the connection is made; connectMs covers constructing the RawConnection alone.
// Any status other than 200 gives nothing, including the empty answer after a failed send or the 5
// s read limit.
std::optional<TimedAnswer> timeTimer(int port)
{
    const auto start = Clock::now();
    servertest::RawConnection c(port);
    const double connectMs = msSince(start);
    std::string answer = c.send(timerRequest) ? c.readAnswer(std::chrono::milliseconds(5000)) : std::string();
    if (servertest::statusOf(answer) != 200)
        return std::nullopt;
    return TimedAnswer{msSince(start), connectMs};
}

// Opens all slow connections first and times one timer request behind them. It then starts every
// slow head with "G" and drips the rest one byte per connection per round, while the main thread
// samples timer latency on fresh connections. Only the printed report is output; the return is
// always 0.
int slowClients(int port, int connections, int seconds)
{
    std::vector<std::unique_ptr<servertest::RawConnection>> slow;
    int connected = 0;
    const auto opening = Clock::now();
    for (int i = 0; i < connections; ++i)
        slow.push_back(std::make_unique<servertest::RawConnection>(port));
    const double openingMs = msSince(opening);
    // This request waits in the kernel's accept queue behind every slow
    // client still to be accepted: that is the connection storm's cost, not
    // the cost of slow clients being open, so it is shown on its own. Once
    // it is answered, the server has accepted them all.
    const std::optional<TimedAnswer> first = timeTimer(port);
    // Their first bytes go out together, as their later ones do: their head
    // deadlines then run out together, the hardest case for the server.
    for (auto& c : slow)
        if (c->connected() && c->send("G"))
            ++connected;
    // All times in the report are seconds from when the slow clients' first bytes went out.
    const auto t0 = Clock::now();
    auto secondsAt = [&](Clock::time_point t) { return std::chrono::duration<double>(t - t0).count(); };
    std::atomic<bool> done{false};
    std::atomic<long> dripFailures{0};
    std::vector<std::pair<double, double>> drips; // when each round of bytes began, and its length in ms
    std::thread drip([&] {
        // Continues the "G" already sent. The header line never ends, so no slow head is ever
        // complete.
        const std::string head = "ET /benchmarks/timer.php HTTP/1.1\r\nX-Slow: " + std::string(1000, 's');
        for (size_t at = 0; !done && at < head.size(); ++at) {
            // The 8 s pause is taken in 100 ms steps, so setting done ends the thread within about
            // 100 ms plus one round.
            for (int waited = 0; waited < 80 && !done; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto round = Clock::now();
            for (auto& c : slow)
                if (c->connected() && !c->send(head.substr(at, 1)))
                    ++dripFailures;
            // Only this thread writes drips; the main thread reads it after the join.
            drips.emplace_back(secondsAt(round), msSince(round));
        }
    });
    struct Sample {
        double at;
        TimedAnswer answer;
    };
    std::vector<Sample> samples;
    Figures f;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    // Samples follow one another, each after a 20 ms pause, so fewer are taken when answers slow
    // down.
    while (Clock::now() < end) {
        const double at = secondsAt(Clock::now());
        if (auto answer = timeTimer(port)) {
            ++f.ok;
            f.latenciesMs.push_back(answer->totalMs);
            samples.push_back({at, *answer});
        } else {
            ++f.failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done = true;
    drip.join();
    std::printf("slow clients: %d of %d connected (%ld later bytes found their connection closed by the head deadline); timer on fresh connections meanwhile: %ld "
                "answered, %ld failed, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                connected, connections, dripFailures.load(), f.ok, f.failed, percentile(f.latenciesMs, 0.5),
                percentile(f.latenciesMs, 0.99), percentile(f.latenciesMs, 1.0));
    // Where the slowest answers fell, beside the rounds of slow bytes (from
    // 8 s) and the head deadlines (10 s after the slow clients' first bytes).
    std::printf("  opening them took %.1f ms; the answer right behind them: ", openingMs);
    if (first)
        std::printf("%.2f ms", first->totalMs);
    else
        std::printf("failed");
    std::printf("; rounds of slow bytes at");
    for (auto [at, ms] : drips)
        std::printf(" %.2f s (%.1f ms)", at, ms);
    // Sorted slowest first; at most five are printed.
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.answer.totalMs > b.answer.totalMs; });
    std::printf("; slowest answers at");
    for (size_t i = 0; i < std::min<size_t>(5, samples.size()); ++i)
        std::printf(" %.2f s (%.2f ms, connect %.2f)", samples[i].at, samples[i].answer.totalMs,
                    samples[i].answer.connectMs);
    std::printf("\n");
    return 0;
}

// Starts `checks` threads that each make two timer requests on one connection, 5 s apart. A check
// passes only when both answers have status 200 within their 10 s limits.
int timerChecks(int port, int checks)
{
    std::atomic<int> passed{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int i = 0; i < checks; ++i)
        threads.emplace_back([&] {
            // A barrier: each thread waits until all have started, so the first requests go out
            // together rather than as the threads are created.
            ++ready;
            while (ready < checks)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            servertest::RawConnection c(port);
            if (!c.send(timerRequest) || servertest::statusOf(c.readAnswer(std::chrono::milliseconds(10000))) != 200)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5000));
            if (!c.send(timerRequest) || servertest::statusOf(c.readAnswer(std::chrono::milliseconds(10000))) != 200)
                return;
            ++passed;
        });
    for (auto& t : threads)
        t.join();
    std::printf("timer checks at once: %d of %d answered twice (%.1f s)\n", passed.load(), checks,
                msSince(start) / 1000);
    return 0;
}

// Reads VmRSS, in kB, from the process's status file. It returns -1 when the file cannot be
// opened, as after the process ended, or has no such line.
long residentKb(int pid)
{
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1)
            break;
    std::fclose(status);
    return kb;
}

// One thread samples the server's RSS every 50 ms. Meanwhile the main thread opens connections one
// after another, sending a request line and then header lines with no end of head. Each connection
// ends when the server answers, the connection closes, or time runs out.
int headerFlood(int port, int pid, int seconds)
{
    const long before = residentKb(pid);
    std::atomic<long> maxKb{before};
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done) {
            // Only the sampler writes maxKb; a -1 reading after the process is gone never lowers
            // it.
            maxKb = std::max(maxKb.load(), residentKb(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    std::string lines;
    for (int i = 0; i < 64; ++i)
        lines += "X-Flood-" + std::to_string(i) + ": " + std::string(40, 'f') + "\r\n";
    long connections = 0;
    long refused431 = 0;
    long bytes = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        servertest::RawConnection c(port);
        ++connections;
        // A connection that cannot take even the request line ends the whole flood early.
        if (!c.send("GET /benchmarks/timer.php HTTP/1.1\r\n"))
            break;
        std::atomic<bool> stop{false};
        // The reader sets stop once readAnswer returns, whether after an answer, a closed
        // connection or its 3 s limit, and that ends the sending. Only a 431 status is counted.
        std::thread reader([&] {
            std::string answer = c.readAnswer(std::chrono::milliseconds(3000));
            if (servertest::statusOf(answer) == 431)
                ++refused431;
            stop = true;
        });
        // Sending also stops when a send fails, as after the server closes the connection.
        while (!stop && Clock::now() < end && c.send(lines))
            bytes += long(lines.size());
        reader.join();
    }
    done = true;
    sampler.join();
    std::printf("header flood %ds: %ld bytes sent on %ld connections, %ld answered 431; server RSS %ld kB before, "
                "%ld kB at most, %ld kB after\n",
                seconds, bytes, connections, refused431, before, maxKb.load(), residentKb(pid));
    return 0;
}

// Builds run i deterministically. The score is i * 7919 modulo 100000, runs with i % 3 == 0 last
// 60 s and the others 300 s, and the resolution cycles through six sizes. For example, i = 3 gives
// score 23757, 60 s and 1280x1024. Since i % 6 == 3 implies i % 3 == 0, every 1280x1024 run is a
// 60 s run.
StoredSubmission sampleRun(int64_t i)
{
    StoredSubmission s;
    s.id = "load" + std::to_string(i);
    s.receivedAt = 1797000000 + i;
    s.clientAddress = "192.0.2." + std::to_string(i % 250);
    const int64_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1920, 1080}, {2560, 1440}};
    s.run.score = (i * 7919) % 100000;
    s.run.runSeconds = i % 3 == 0 ? 60 : 300;
    s.run.timeBased = 1;
    s.run.width = sizes[i % 6][0];
    s.run.height = sizes[i % 6][1];
    s.run.name = "Load Runner";
    return s;
}

int pageQueries(const std::string& file, int64_t rows)
{
    {
        SqliteStore store(file);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO submissions (id, received_at, client_address, score, run_seconds, "
                           "time_based, width, height, msaa, fullscreen, vendor_id, device_id, cpu_mhz, active_gpus, "
                           "email, name, cpu, os, renderer, drivers, adapter_address, gpuz_id, cpuz_id, "
                           "start_temperature, end_temperature) VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6, ?7, 0, 1, 0, 0, "
                           "3000, 1, '', 'Load Runner', 'cpu', 'os', 'gpu', 'drv', '', '', '', 40, 70)",
                           -1, &insert, nullptr);
        // Starts at the number of rows already stored, so a rerun on the same file only adds the
        // missing ones: a file with 500 rows and ROWS 1000 gets runs 500 to 999. All inserts share
        // one transaction.
        for (int64_t i = store.count({}); i < rows; ++i) {
            StoredSubmission s = sampleRun(i);
            // SQLITE_TRANSIENT makes SQLite copy the text, since s is destroyed at the end of each
            // iteration.
            sqlite3_bind_text(insert, 1, s.id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 2, s.receivedAt);
            sqlite3_bind_text(insert, 3, s.clientAddress.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 4, s.run.score);
            sqlite3_bind_int64(insert, 5, s.run.runSeconds);
            sqlite3_bind_int64(insert, 6, s.run.width);
            sqlite3_bind_int64(insert, 7, s.run.height);
            sqlite3_step(insert);
            // Resetting lets the one prepared statement be stepped again with new bindings.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // The inner block has already closed both the raw connection and the first store before any
    // timing starts.
    SqliteStore store(file);
    ScoreQuery resolution;
    resolution.width = 1280;
    resolution.height = 1024;
    ScoreQuery length;
    length.runSeconds = 60;
    ScoreQuery both = resolution;
    both.runSeconds = 60;
    // The empty query is labelled "all". By sampleRun's pattern, "resolution" and
    // "resolution+seconds" select the same rows.
    const std::pair<const char*, ScoreQuery> queries[] = {
        {"all", {}}, {"resolution", resolution}, {"seconds", length}, {"resolution+seconds", both}};
    std::printf("score pages at %lld rows (page of 50 and its count, 30 runs each):\n", (long long)store.count({}));
    for (const auto& [name, query] : queries) {
        std::vector<double> list, count;
        // Each query is timed 30 times, with list and count timed separately.
        for (int i = 0; i < 30; ++i) {
            auto start = Clock::now();
            store.list(query);
            list.push_back(msSince(start));
            start = Clock::now();
            store.count(query);
            count.push_back(msSince(start));
        }
        std::printf("  %-20s list p50 %.2f ms max %.2f ms; count p50 %.2f ms max %.2f ms\n", name,
                    percentile(list, 0.5), percentile(list, 1.0), percentile(count, 0.5), percentile(count, 1.0));
    }
    // Validations while four readers page through the list without pause.
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    // Four readers repeat the resolution page and its count until done is set, while the main
    // thread times 100 adds.
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            while (!done) {
                store.list(resolution);
                store.count(resolution);
            }
        });
    std::vector<double> adds;
    for (int i = 0; i < 100; ++i) {
        // Run numbers from rows + 1000000 upward cannot collide with the seeded ids, which all
        // stay below rows.
        StoredSubmission s = sampleRun(rows + 1000000 + i);
        auto start = Clock::now();
        store.add(s);
        adds.push_back(msSince(start));
    }
    done = true;
    for (auto& t : readers)
        t.join();
    std::printf("  validation store while 4 readers page: p50 %.2f ms, max %.2f ms\n", percentile(adds, 0.5),
                percentile(adds, 1.0));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Each named mode needs its exact argument count. Anything else falls to the default mode,
    // whose first argument must be digits only, or to the usage message with exit status 2.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "slow" && argc == 5)
        return slowClients(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "checks" && argc == 4)
        return timerChecks(std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "flood" && argc == 5)
        return headerFlood(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "pages" && argc == 4)
        return pageQueries(argv[2], std::atoll(argv[3]));
    if (argc < 2 || mode.find_first_not_of("0123456789") != std::string::npos) {
        std::fprintf(stderr, "usage: %s PORT [clients=8] [seconds=5] | slow PORT CONNECTIONS SECONDS | "
                             "checks PORT N | flood PORT SERVER_PID SECONDS | pages SQLITE_FILE ROWS\n",
                     argv[0]);
        return 2;
    }
    int port = std::atoi(argv[1]);
    int clients = argc > 2 ? std::atoi(argv[2]) : 8;
    int seconds = argc > 3 ? std::atoi(argv[3]) : 5;
    // The timer figures come first, then the validations, each over the full time.
    for (bool validate : {false, true}) {
        Figures f = hammer(port, clients, seconds, validate);
        // Answers per second divide only answered requests by the whole time.
        std::printf("%-11s %d clients %ds: %8.0f answers/s, failed %ld, latency p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    validate ? "validations" : "timer", clients, seconds, double(f.ok) / seconds, f.failed,
                    percentile(f.latenciesMs, 0.50), percentile(f.latenciesMs, 0.99),
                    percentile(f.latenciesMs, 1.0));
    }
    return 0;
}
