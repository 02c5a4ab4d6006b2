/*
 * Starts the real score server as a child process for each test and talks to it over raw sockets,
 * byte for byte as the benchmark client does. The fixture makes a fresh temporary directory per
 * test with an SQLite database in it. start() puts the database option before any extra ones, and
 * TearDown removes the directory. Tests that need PostgreSQL run a throwaway cluster and pass its
 * URI instead. Row counts are read straight from the store, after the server has stopped when a
 * test needs its writes finished.
 */
#include "server/sqlite_store.h"
#include "server/submission_id.h"

#include "tests/server/postgres_cluster.h"
#include "tests/server/raw_http.h"
#include "tests/server/server_process.h"
#include "tests/support/child_process.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <regex>
#include <sstream>
#include <set>
#include <thread>

using servertest::bodyOf;
using servertest::bracketed;
using servertest::get;
using servertest::RawConnection;
using servertest::ServerProcess;
using servertest::statusOf;

namespace {

// The data line exactly as the client writes it for a 60 s run at 1280x1024.
std::string clientLine(int score = 5123, const std::string& name = "Red%20Fox")
{
    // 22 fields, with the score second and the name fourteenth. Percent-encoded texts are shown
    // decoded, so "Red%20Fox" appears as "Red Fox".
    return "0|" + std::to_string(score) +
           "|60|1|1280|1024|4|1|4098|26591|3000|1|NULL|" + name +
           "|AMD%20Ryzen%205%203600|Debian%20GNU/Linux%2012|llvmpipe%20LLVM%2015.0.6|4.5%20Mesa%2022.3.6|"
           "00-1A-2B-3C-4D-5E|NULL|NULL|61_78";
}

// The validation request byte for byte as the client sends it: the line put
// into the query unchanged, the two identifying headers, no Connection header.
std::string clientRequest(const std::string& line, int port)
{
    // The double space is part of the agent string the client sends. Host carries the port, as the
    // client writes it.
    const std::string agent = "Orvane_Tuftrun_v1.6.0_Build_Jan  6 2009_at_13:11:42";
    return "GET /benchmarks/validate_tuftrun.php?vd=" + line + " HTTP/1.1\r\nHost: 127.0.0.1:" +
           std::to_string(port) + "\r\nUser-Agent: " + agent + "\r\nReferer: " + agent + "\r\n\r\n";
}

// Sends one validation as the client does; the answer.
std::string submit(int port, const std::string& line)
{
    // A fresh connection for each submission. A failed send gives an empty answer, whose status
    // reads as 0.
    RawConnection connection(port);
    if (!connection.send(clientRequest(line, port)))
        return {};
    return connection.readAnswer();
}

int64_t rowCount(const std::string& database)
{
    SqliteStore store(database);
    // A default query counts every row.
    return store.count({});
}

class ScoreServerProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory_ = testsupport::makeTempDir("tuftrun-score-server");
        ASSERT_FALSE(directory_.empty());
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    std::string database() const { return directory_ + "/scores.sqlite"; }
    // Uses EXPECT rather than ASSERT because the helper returns a value. The tests then ASSERT on
    // started() themselves.
    std::unique_ptr<ServerProcess> start(std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments{"--database", database()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        auto server = std::make_unique<ServerProcess>(directory_, arguments);
        EXPECT_TRUE(server->started()) << server->log();
        return server;
    }

    std::string directory_;
};

} // namespace

TEST_F(ScoreServerProcess, AnswersTheTimerTwiceOnOneConnectionFiveSecondsApart)
{
    auto server = start();
    ASSERT_TRUE(server->started());
    // The client's timer check: the same request twice on one connection,
    // the second after a five-second sleep, and the number read from between
    // the first brackets of everything received.
    const std::string request = "GET /benchmarks/timer.php HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: "
                                "Orvane_Fur_Rendering_Benchmark_v1.6.0_Build_Jan  6 2009_at_12:09:50\r\nReferer: "
                                "Orvane_Fur_Rendering_Benchmark_v1.6.0_Build_Jan  6 2009_at_12:09:50\r\n\r\n";
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.send(request));
    std::string first = connection.readAnswer();
    // The clock is read right after the answer. A tolerance of 2 s allows for the delay between
    // the two.
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    ASSERT_EQ(statusOf(first), 200) << first;
    ASSERT_TRUE(bracketed(first));
    EXPECT_LE(std::abs(std::stoll(*bracketed(first)) - now.count()), 2);
    // Slightly longer than the client's 5 s, so the interval cannot come out below 5.
    std::this_thread::sleep_for(std::chrono::milliseconds(5200));
    ASSERT_TRUE(connection.send(request));
    std::string second = connection.readAnswer();
    ASSERT_EQ(statusOf(second), 200) << "the connection must outlive the client's five-second pause";
    // Whole seconds round either way. For example, 100.9 s and 106.1 s give 106 − 100 = 6.
    int64_t interval = std::stoll(*bracketed(second)) - std::stoll(*bracketed(first));
    EXPECT_GE(interval, 5);
    EXPECT_LE(interval, 6);
    // An idle kept-alive connection would hold the stop for its keep-alive
    // time; the client closes after its second answer, and so does this test.
    connection.close();
    EXPECT_EQ(server->stop(std::chrono::milliseconds(5000)), 0);
    EXPECT_NE(server->log().find("GET /benchmarks/timer.php 200"), std::string::npos) << "one log line per request";
}

TEST_F(ScoreServerProcess, ValidatesTheClientsRequestAndShowsTheRunUnderItsId)
{
    auto server = start();
    ASSERT_TRUE(server->started());
    std::string answer = submit(server->port(), clientLine(5123));
    ASSERT_EQ(statusOf(answer), 200) << answer;
    auto id = bracketed(answer);
    ASSERT_TRUE(id);
    EXPECT_TRUE(looksLikeSubmissionId(*id)) << *id;
    // The body is exactly the id in brackets, which is what the client reads back.
    EXPECT_EQ(bodyOf(answer), "[" + *id + "]");

    std::string page = get(server->port(), "/benchmarks/validation/" + *id);
    ASSERT_EQ(statusOf(page), 200);
    // The page shows decoded texts, and the field "61_78" appears as "61 / 78".
    for (const char* shown : {"5123", "1280x1024", "AMD Ryzen 5 3600", "Debian GNU/Linux 12", "llvmpipe LLVM 15.0.6",
                              "4.5 Mesa 22.3.6", "Red Fox", "61 / 78"})
        EXPECT_NE(page.find(shown), std::string::npos) << shown;
    EXPECT_EQ(page.find("00-1A-2B-3C-4D-5E"), std::string::npos) << "the adapter address stays private";

    auto json = nlohmann::json::parse(bodyOf(get(server->port(), "/benchmarks/validation/" + *id + ".json")));
    EXPECT_EQ(json["score"], 5123);
    EXPECT_EQ(json["id"], *id);
    // Only runs matching both resolution and seconds are counted, so the 800x600 filter finds
    // none.
    auto list = nlohmann::json::parse(bodyOf(get(server->port(), "/benchmarks/scores.json?resolution=1280x1024&seconds=60")));
    EXPECT_EQ(list["total"], 1);
    EXPECT_EQ(list["submissions"][0]["id"], *id);
    auto other = nlohmann::json::parse(bodyOf(get(server->port(), "/benchmarks/scores.json?resolution=800x600")));
    EXPECT_EQ(other["total"], 0);
    std::string html = get(server->port(), "/benchmarks/tuftrun_scores.php");
    EXPECT_NE(html.find("validation/" + *id), std::string::npos);

    // A well-formed but unknown id gets 404, while an unparsable resolution gets 400.
    std::string unknown = get(server->port(), "/benchmarks/validation/AAAAAAAAAAAAAAAA");
    EXPECT_EQ(statusOf(unknown), 404);
    EXPECT_EQ(statusOf(get(server->port(), "/benchmarks/scores.json?resolution=big")), 400);
}

TEST_F(ScoreServerProcess, RefusesMalformedLinesAndStoresNothing)
{
    auto server = start();
    ASSERT_TRUE(server->started());
    std::string line = clientLine();
    // Each case breaks exactly one rule. Cutting the last field leaves 21 fields, and appending
    // one makes 23. Splicing at the second '|' turns the score into "51x3". The other cases carry
    // a 64-character name, a %00, and markup or SQL, either encoded or with a raw apostrophe.
    const std::vector<std::pair<std::string, std::string>> malformed = {
        {"21 fields", line.substr(0, line.rfind('|'))},
        {"23 fields", line + "|0"},
        {"letters in a number", "0|51x3" + line.substr(line.find('|', 2))},
        {"an overlong field", clientLine(5123, std::string(64, 'n'))},
        {"a NUL byte", clientLine(5123, "Red%00Fox")},
        {"markup in the name", clientLine(5123, "%3Cscript%3Ealert(1)%3C/script%3E")},
        {"SQL in the name", clientLine(5123, "%27;%20DROP%20TABLE%20x;%20--")},
        {"SQL in the name, raw", clientLine(5123, "';%20DROP%20TABLE%20submissions;%20--")},
    };
    for (const auto& [what, bad] : malformed) {
        std::string answer = submit(server->port(), bad);
        EXPECT_EQ(statusOf(answer), 400) << what << ": " << answer;
        EXPECT_FALSE(bracketed(answer)) << what << ": the client would read a 400 with brackets as an id";
    }
    EXPECT_EQ(statusOf(get(server->port(), "/benchmarks/validate_tuftrun.php")), 400) << "no vd at all";
    // A repeated vd parameter is refused even when both copies are valid.
    EXPECT_EQ(statusOf(get(server->port(), "/benchmarks/validate_tuftrun.php?vd=" + line + "&vd=" + line)), 400);
    EXPECT_EQ(server->stop(), 0);
    // Stopping first leaves the database settled before it is counted.
    EXPECT_EQ(rowCount(database()), 0);
}

TEST_F(ScoreServerProcess, ShowsHostileStoredTextsEscaped)
{
    // The data line's alphabet keeps markup and quotes out of new
    // submissions; a database filled some other way must still be safe to show.
    {
        SqliteStore store(database());
        StoredSubmission s;
        s.id = newSubmissionId();
        s.receivedAt = 1797134268;
        s.clientAddress = "127.0.0.1";
        s.run.score = 7;
        s.run.width = 640;
        s.run.height = 480;
        s.run.name = "<script>alert(1)</script>";
        s.run.renderer = "'; DROP TABLE x; --";
        ASSERT_TRUE(store.add(s));
    }
    auto server = start();
    ASSERT_TRUE(server->started());
    std::string html = get(server->port(), "/benchmarks/tuftrun_scores.php");
    ASSERT_EQ(statusOf(html), 200);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("&#39;; DROP TABLE x; --"), std::string::npos);
}

TEST_F(ScoreServerProcess, HoldsRequestSizesAndSubmissionRates)
{
    auto server = start({"--submissions-per-minute", "3"});
    ASSERT_TRUE(server->started());
    // A 5000-character target gets 414. Too many header lines gets 431, and so do two headers
    // adding up to over 9000 bytes: both the count and the total size are limited.
    EXPECT_EQ(statusOf(get(server->port(), "/benchmarks/timer.php?pad=" + std::string(5000, 'a'))), 414);
    std::string manyHeaders;
    for (int i = 0; i < 100; ++i)
        manyHeaders += "X-Filler-" + std::to_string(i) + ": x\r\n";
    EXPECT_EQ(statusOf(get(server->port(), "/benchmarks/timer.php", manyHeaders)), 431);
    EXPECT_EQ(statusOf(get(server->port(), "/benchmarks/timer.php", "X-Big: " + std::string(7000, 'b') + "\r\n" +
                                                                      "X-Big2: " + std::string(2000, 'b') + "\r\n")),
              431);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(statusOf(submit(server->port(), clientLine(100 + i))), 200) << i;
    // The fourth submission within the minute is over the limit of 3.
    EXPECT_EQ(statusOf(submit(server->port(), clientLine(104))), 429);
    EXPECT_EQ(statusOf(get(server->port(), "/benchmarks/timer.php")), 200) << "the limit counts submissions only";
    EXPECT_EQ(server->stop(), 0);
    // The refused fourth left no row.
    EXPECT_EQ(rowCount(database()), 3);
}

TEST_F(ScoreServerProcess, StopsOnSigtermAfterTheRequestInFlight)
{
    auto server = start();
    ASSERT_TRUE(server->started());
    // A kept-alive connection idle after its answer, and a client that began
    // a request and never finishes it.
    RawConnection idle(server->port());
    ASSERT_TRUE(idle.send("GET /benchmarks/timer.php HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_EQ(statusOf(idle.readAnswer()), 200);
    RawConnection stalled(server->port());
    ASSERT_TRUE(stalled.send("GET /benchmarks/tim"));
    RawConnection connection(server->port());
    std::string request = clientRequest(clientLine(777), server->port());
    // Half the request, then the signal, then the rest: the server is in the
    // middle of reading it when told to stop.
    ASSERT_TRUE(connection.send(request.substr(0, 40)));
    // The pause lets the server read the first 40 bytes before the signal arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto signalled = std::chrono::steady_clock::now();
    kill(server->pid(), SIGTERM);
    // From then on the port takes no new connection.
    bool refused = false;
    // Up to 200 tries, 10 ms apart (about 2 s), until a new connection is refused.
    for (int i = 0; i < 200 && !refused; ++i) {
        refused = !RawConnection(server->port()).connected();
        if (!refused)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(refused) << "the port still accepts connections after SIGTERM";
    // The rest of the request goes on a connection that was accepted before the listening socket
    // closed.
    ASSERT_TRUE(connection.send(request.substr(40)));
    std::string answer = connection.readAnswer();
    EXPECT_EQ(statusOf(answer), 200) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << "a stopping server keeps no connection";
    auto id = bracketed(answer);
    ASSERT_TRUE(id);
    EXPECT_TRUE(idle.closedByPeer(std::chrono::seconds(2))) << "an idle connection is closed at once";
    // The stalled client holds the stop no longer than the server's 10 s.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        signalled + std::chrono::seconds(10) - std::chrono::steady_clock::now());
    EXPECT_EQ(server->stop(left), 0) << "not stopped within 10 s of SIGTERM";
    SqliteStore store(database());
    // The answered id was actually stored.
    EXPECT_TRUE(store.find(*id));
}

TEST_F(ScoreServerProcess, EveryAnswerArrivesWhole)
{
    auto server = start();
    ASSERT_TRUE(server->started());
    // The product's client reads each timer answer with one receive, on one
    // connection: an answer that leaves in two writes is seen cut (the body
    // waits for an acknowledgement the client delays).
    RawConnection connection(server->port());
    const std::string request = "GET /benchmarks/timer.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Twenty requests on one connection. Each answer must fit in a single 4095-byte receive with
    // both its header and body.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(connection.send(request));
        const std::string received = connection.receiveOnce();
        ASSERT_EQ(statusOf(received), 200) << i;
        ASSERT_TRUE(bracketed(received)) << "request " << i << " came in pieces: " << received;
        EXPECT_EQ(bodyOf(received), "[" + *bracketed(received) + "]");
    }
}

TEST_F(ScoreServerProcess, IdleAndTricklingClientsHoldUpNoOne)
{
    auto server = start();
    ASSERT_TRUE(server->started());
    // Far more connections than worker threads: half say nothing, half sent
    // one byte of a request.
    std::vector<std::unique_ptr<RawConnection>> parked;
    // 300 connections: the even ones stay silent, and the odd ones send one byte "G".
    for (int i = 0; i < 300; ++i) {
        parked.push_back(std::make_unique<RawConnection>(server->port()));
        ASSERT_TRUE(parked.back()->connected()) << i;
        if (i % 2 == 1) {
            ASSERT_TRUE(parked.back()->send("G"));
        }
    }
    // And one that sends a byte of its head every half second, for ever.
    RawConnection trickling(server->port());
    std::atomic<bool> stopTrickling{false};
    std::thread trickler([&] {
        // A head of about 1035 bytes at one byte per 500 ms would take over eight minutes, so the
        // server's head deadline must end it first.
        const std::string head = "GET /benchmarks/timer.php HTTP/1.1\r\nX-Slow: " + std::string(1000, 'x');
        for (size_t i = 0; i < head.size() && !stopTrickling; ++i) {
            if (!trickling.send(head.substr(i, 1)))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    // Twenty fresh clients must each be answered within 2 s while all the parked and trickling
    // connections are open.
    for (int i = 0; i < 20; ++i) {
        RawConnection client(server->port());
        ASSERT_TRUE(client.send("GET /benchmarks/timer.php HTTP/1.1\r\nHost: x\r\n\r\n"));
        EXPECT_EQ(statusOf(client.readAnswer(std::chrono::milliseconds(2000))), 200) << i;
    }
    EXPECT_EQ(statusOf(submit(server->port(), clientLine(31))), 200);
    // The head's deadline counts from its first byte, not between bytes:
    // the connection is closed then, however steadily it sends.
    EXPECT_TRUE(trickling.closedByPeer(std::chrono::seconds(15)));
    stopTrickling = true;
    trickler.join();
    // The parked connections began their waits before the trickling one:
    // by now the silent ones have idled out and the others run out of time
    // for their heads, each of those with its log line.
    for (size_t i = 0; i < parked.size(); ++i) {
        ASSERT_TRUE(parked[i]->closedByPeer(std::chrono::seconds(2))) << i;
    }
    const std::string log = server->log();
    size_t timedOut = 0;
    // Counts the 408 lines. That is 150 parked connections that sent "G" plus the trickling one,
    // 300/2 + 1 = 151. The silent ones are closed without such a line.
    for (size_t at = log.find("127.0.0.1 - - 408"); at != std::string::npos; at = log.find("127.0.0.1 - - 408", at + 1))
        ++timedOut;
    EXPECT_EQ(timedOut, parked.size() / 2 + 1) << log;
    EXPECT_EQ(server->stop(), 0);
}

namespace {

long residentKilobytes(int pid)
{
    std::string status = testsupport::readFile("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("VmRSS:");
    // VmRSS in kB. atol skips the spaces after the label, and -1 means no such line was found.
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

} // namespace

TEST_F(ScoreServerProcess, AHeaderFloodIsRefusedWhileItIsRead)
{
    auto server = start();
    ASSERT_TRUE(server->started());
    RawConnection flood(server->port());
    ASSERT_TRUE(flood.send("GET /benchmarks/timer.php HTTP/1.1\r\n"));
    // Header lines without end, up to 4 MB or until the server stops
    // taking them.
    std::thread sender([&] {
        // 64 header lines of 53 or 54 bytes, 3446 bytes in all. They are sent about 1218 times to
        // reach 4 MiB (4 << 20), or until a send fails.
        const std::string lines = [] {
            std::string text;
            for (int i = 0; i < 64; ++i)
                text += "X-Flood-" + std::to_string(i) + ": " + std::string(40, 'f') + "\r\n";
            return text;
        }();
        for (size_t sent = 0; sent < 4u << 20; sent += lines.size())
            if (!flood.send(lines))
                break;
    });
    // Read while the sender thread is still writing: the answer must come before the flood ends.
    std::string answer = flood.readAnswer(std::chrono::seconds(10));
    sender.join();
    EXPECT_EQ(statusOf(answer), 431) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    EXPECT_TRUE(flood.closedByPeer(std::chrono::seconds(3)));
    const long resident = residentKilobytes(server->pid());
    EXPECT_GT(resident, 0);
    // 64 × 1024 kB is 64 MB. The server must not have buffered the flood.
    EXPECT_LT(resident, 64 * 1024) << "the flood grew the server to " << resident << " kB";
    EXPECT_EQ(statusOf(get(server->port(), "/benchmarks/timer.php")), 200);
    EXPECT_EQ(server->stop(), 0);
}

TEST_F(ScoreServerProcess, LogsTimeAndClientOfEveryRequestAndHeadSubmitsNothing)
{
    // 0 days means no client address is kept with a stored run.
    auto server = start({"--keep-addresses-days", "0"});
    ASSERT_TRUE(server->started());
    RawConnection garbage(server->port());
    ASSERT_TRUE(garbage.send("NOT HTTP AT ALL\r\n\r\n"));
    EXPECT_EQ(statusOf(garbage.readAnswer()), 400);
    const std::string line = clientLine(55);
    RawConnection head(server->port());
    ASSERT_TRUE(head.send("HEAD /benchmarks/validate_tuftrun.php?vd=" + line + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    // receiveOnce instead of readAnswer, because an answer to HEAD has no body even when it
    // announces a Content-Length.
    const std::string refused = head.receiveOnce();
    EXPECT_EQ(statusOf(refused), 405) << refused;
    EXPECT_NE(refused.find("Allow: GET\r\n"), std::string::npos);
    EXPECT_EQ(rowCount(database()), 0) << "a HEAD stored a run";
    auto id = bracketed(submit(server->port(), line));
    ASSERT_TRUE(id);
    EXPECT_EQ(server->stop(), 0);
    SqliteStore store(database());
    auto stored = store.find(*id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->clientAddress, "") << "--keep-addresses-days 0 keeps no address";
    const std::string log = server->log();
    const std::regex stamped(R"((^|\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )");
    EXPECT_TRUE(std::regex_search(log, std::regex(R"((^|\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 \S+ \S+ 400\n)")))
        << "the unparsable request is logged with its client:\n" << log;
    std::istringstream lines(log);
    for (std::string each; std::getline(lines, each);)
        EXPECT_TRUE(std::regex_search(each + "\n", stamped)) << "no time stamp: " << each;
}

TEST_F(ScoreServerProcess, ListensOnIpv6)
{
    // Port 0 lets the server choose one; the test then uses the port ServerProcess reports.
    auto server = start({"--listen", "[::1]:0"});
    ASSERT_TRUE(server->started()) << server->log();
    RawConnection client("::1", server->port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send("GET /benchmarks/timer.php HTTP/1.1\r\nHost: [::1]\r\n\r\n"));
    EXPECT_EQ(statusOf(client.readAnswer()), 200);
    EXPECT_NE(server->log().find("listening on [::1]:"), std::string::npos);
    // The log names the client as a bare ::1, without brackets.
    EXPECT_NE(server->log().find(" ::1 GET /benchmarks/timer.php 200"), std::string::npos) << server->log();
}

namespace {

// `clients` threads each send `each` validations as the client does; the ids
// that came back. Stops early when `stop` is set.
std::vector<std::string> submitConcurrently(int port, int clients, int each, const std::atomic<bool>& stop)
{
    std::mutex mutex;
    std::vector<std::string> ids;
    std::vector<std::thread> threads;
    // Scores are c*1000+i, so each client's runs are distinct. The highest of 8 clients × 250 is
    // 7*1000+249 = 7249.
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            for (int i = 0; i < each && !stop; ++i) {
                std::string answer = submit(port, clientLine(c * 1000 + i));
                if (statusOf(answer) == 200 && bracketed(answer)) {
                    std::lock_guard lock(mutex);
                    ids.push_back(*bracketed(answer));
                }
            }
        });
    for (auto& t : threads)
        t.join();
    return ids;
}

} // namespace

TEST_F(ScoreServerProcess, EightClientsAtOnceGetUniqueIdsAndARestartKeepsEveryRow)
{
    // The limit is raised so that 2000 submissions from one address are not refused.
    auto server = start({"--submissions-per-minute", "100000"});
    ASSERT_TRUE(server->started());
    std::atomic<bool> never{false};
    auto ids = submitConcurrently(server->port(), 8, 250, never);
    // 8 clients × 250 each = 2000 answered ids, and the set check proves them unique.
    EXPECT_EQ(ids.size(), 2000u);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(server->stop(), 0);
    EXPECT_EQ(rowCount(database()), 2000);

    // Default options on the same database file. Every row must be listed again.
    auto restarted = start();
    ASSERT_TRUE(restarted->started());
    auto list = nlohmann::json::parse(bodyOf(get(restarted->port(), "/benchmarks/scores.json")));
    EXPECT_EQ(list["total"], 2000);
    EXPECT_EQ(list["submissions"][0]["score"], 7249) << "the best of all runs heads the list";
    EXPECT_EQ(statusOf(get(restarted->port(), "/benchmarks/validation/" + ids.front())), 200);
}

TEST_F(ScoreServerProcess, AKillDuringLoadLeavesASoundDatabaseWithEveryAnsweredRow)
{
    auto server = start({"--submissions-per-minute", "100000"});
    ASSERT_TRUE(server->started());
    std::atomic<bool> stop{false};
    std::vector<std::string> ids;
    // 8 × 1000 submissions cannot finish in 1.5 s, so the kill lands mid-load. `stop` then ends
    // the client threads.
    std::thread load([&] { ids = submitConcurrently(server->port(), 8, 1000, stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    server->kill9();
    stop = true;
    load.join();
    ASSERT_GT(ids.size(), 0u) << "the load had begun";

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database().c_str(), &db), SQLITE_OK);
    std::string integrity;
    // The callback appends each result row's first column. A sound database yields the single row
    // "ok".
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] ? values[0] : "";
            return 0;
        },
        &integrity, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(integrity, "ok");

    SqliteStore store(database());
    int missing = 0;
    // Every id the server answered must be in the database.
    for (const auto& id : ids)
        missing += store.find(id) ? 0 : 1;
    EXPECT_EQ(missing, 0) << "of " << ids.size() << " answered ids";
    // At least as many rows as answered ids: a row may be committed whose answer was lost to the
    // kill.
    EXPECT_GE(store.count({}), int64_t(ids.size()));
}

TEST_F(ScoreServerProcess, ServesFromPostgresql)
{
    // Declared before the server, so it is destroyed after the server stops.
    servertest::PostgresCluster cluster;
    ASSERT_TRUE(cluster.running()) << cluster.failure();
    auto server = std::make_unique<ServerProcess>(
        directory_, std::vector<std::string>{"--database", cluster.uri(), "--submissions-per-minute", "100000"});
    ASSERT_TRUE(server->started()) << server->log();
    std::atomic<bool> never{false};
    auto ids = submitConcurrently(server->port(), 8, 25, never);
    EXPECT_EQ(ids.size(), 200u);
    // A NUL byte is refused with PostgreSQL as the store too.
    EXPECT_EQ(statusOf(submit(server->port(), clientLine(1, "Red%00Fox"))), 400);
    auto list = nlohmann::json::parse(bodyOf(get(server->port(), "/benchmarks/scores.json")));
    EXPECT_EQ(list["total"], 200);
    EXPECT_EQ(server->stop(), 0);

    // A second process on the same URI must find the earlier rows.
    auto restarted = std::make_unique<ServerProcess>(directory_, std::vector<std::string>{"--database", cluster.uri()});
    ASSERT_TRUE(restarted->started()) << restarted->log();
    std::string page = get(restarted->port(), "/benchmarks/validation/" + ids.back());
    EXPECT_EQ(statusOf(page), 200);
    EXPECT_NE(page.find("Red Fox"), std::string::npos);
}

TEST_F(ScoreServerProcess, RidesOutAPostgresqlRestartAndFreeze)
{
    servertest::PostgresCluster cluster;
    ASSERT_TRUE(cluster.running()) << cluster.failure();
    auto server = std::make_unique<ServerProcess>(
        directory_, std::vector<std::string>{"--database", cluster.uri(), "--workers", "4"});
    ASSERT_TRUE(server->started()) << server->log();
    ASSERT_EQ(statusOf(submit(server->port(), clientLine(1))), 200);

    // Every pooled connection is broken by the restart while idle: each is
    // reset and its statement run again.
    ASSERT_TRUE(cluster.restart()) << cluster.failure();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(statusOf(submit(server->port(), clientLine(10 + i))), 200) << i;
    // 13 rows: the first submission plus the 12 made after the restart.
    EXPECT_EQ(nlohmann::json::parse(bodyOf(get(server->port(), "/benchmarks/scores.json")))["total"], 13);

    // A database that hangs: the timer goes on, validations fail in time.
    cluster.freeze();
    RawConnection timer(server->port());
    ASSERT_TRUE(timer.send("GET /benchmarks/timer.php HTTP/1.1\r\nHost: x\r\n\r\n"));
    RawConnection validation(server->port());
    ASSERT_TRUE(validation.send(clientRequest(clientLine(99), server->port())));
    EXPECT_EQ(statusOf(timer.readAnswer(std::chrono::milliseconds(2000))), 200);
    EXPECT_EQ(statusOf(validation.readAnswer(std::chrono::milliseconds(5000))), 500)
        << "a validation must fail within 5 s while the database hangs";
    EXPECT_EQ(statusOf(get(server->port(), "/benchmarks/timer.php")), 200);
    cluster.thaw();
    std::string after;
    // Up to three attempts after thawing, stopping at the first 200.
    for (int i = 0; i < 3 && statusOf(after) != 200; ++i)
        after = submit(server->port(), clientLine(100 + i));
    EXPECT_EQ(statusOf(after), 200) << "the store must recover once the database answers again";
    EXPECT_EQ(server->stop(std::chrono::milliseconds(10000)), 0);
}

TEST_F(ScoreServerProcess, TwoInstancesStartingTogetherCreateTheSchemaOnce)
{
    servertest::PostgresCluster cluster;
    ASSERT_TRUE(cluster.running()) << cluster.failure();
    std::filesystem::create_directory(directory_ + "/b");
    std::unique_ptr<ServerProcess> first, second;
    // The second instance starts on another thread, in its own directory, at the same time as the
    // first.
    std::thread other([&] {
        second = std::make_unique<ServerProcess>(directory_ + "/b", std::vector<std::string>{"--database", cluster.uri()});
    });
    first = std::make_unique<ServerProcess>(directory_, std::vector<std::string>{"--database", cluster.uri()});
    other.join();
    ASSERT_TRUE(first->started()) << first->log();
    ASSERT_TRUE(second->started()) << second->log();
    EXPECT_EQ(statusOf(submit(first->port(), clientLine(1))), 200);
    EXPECT_EQ(statusOf(submit(second->port(), clientLine(2))), 200);
    pg_conn* check = PQconnectdb(cluster.uri().c_str());
    ASSERT_EQ(PQstatus(check), CONNECTION_OK) << PQerrorMessage(check);
    // The schema version table has exactly one row, so only one instance created the schema.
    PGresult* versions = PQexec(check, "SELECT count(*) FROM schema_version");
    ASSERT_EQ(PQresultStatus(versions), PGRES_TUPLES_OK) << PQerrorMessage(check);
    EXPECT_STREQ(PQgetvalue(versions, 0, 0), "1");
    PQclear(versions);
    PQfinish(check);
}

TEST_F(ScoreServerProcess, TheScorePageLoadsInAHeadlessBrowser)
{
    auto server = start();
    ASSERT_TRUE(server->started());
    auto id = bracketed(submit(server->port(), clientLine(4242, "Browser%20Fox")));
    ASSERT_TRUE(id);
    testsupport::ChildOptions options;
    // Headless Chromium prints the parsed DOM. HOME and the profile directory stay inside the test
    // directory, and the run is limited to 90 s.
    options.arguments = {"--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + directory_ + "/chromium",
                         "--dump-dom",
                         "http://127.0.0.1:" + std::to_string(server->port()) + "/benchmarks/tuftrun_scores.php"};
    options.environment["HOME"] = directory_;
    options.timeLimit = std::chrono::seconds(90);
    auto browser = testsupport::runChild("/usr/bin/chromium", options);
    ASSERT_FALSE(browser.timedOut) << browser.err;
    EXPECT_NE(browser.out.find("<tr class=\"submission\">"), std::string::npos) << browser.out << browser.err;
    EXPECT_NE(browser.out.find("Browser Fox"), std::string::npos);
    EXPECT_NE(browser.out.find("validation/" + *id), std::string::npos);
}

TEST(ScoreServerCommandLine, ExplainsItselfAndRefusesUnknownOptions)
{
    auto help = servertest::runServerToEnd({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.output.find("--database"), std::string::npos);
    EXPECT_NE(help.output.find("postgresql://"), std::string::npos);
    // Each of these exits with 2 and prints the usage text.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--bogus", "1"}, {"--listen", "nowhere"},
                                         {"--workers", "0"}, {"--listen"}}) {
        auto refused = servertest::runServerToEnd(bad);
        EXPECT_EQ(refused.exitStatus, 2) << bad.front();
        EXPECT_NE(refused.output.find("Usage"), std::string::npos);
    }
    // These also exit with 2; only the status is checked.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--listen", "[::1:80"}, {"--listen", "::1:80"},
                                         {"--trusted-proxy", "proxy.example"}, {"--keep-addresses-days", "-1"}}) {
        auto refused = servertest::runServerToEnd(bad);
        EXPECT_EQ(refused.exitStatus, 2) << bad.front() << " " << bad.back();
    }
    // A taken port: the reason in the system's words.
    int taken = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    socklen_t size = sizeof address;
    getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string where = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    auto inUse = servertest::runServerToEnd({"--listen", where, "--database", ":memory:"});
    // Closed only after the server has run and failed.
    close(taken);
    EXPECT_EQ(inUse.exitStatus, 1);
    EXPECT_NE(inUse.output.find("cannot listen on " + where + ": Address already in use"), std::string::npos)
        << inUse.output;
    // An SQLite path in a directory that does not exist makes the server exit 1 with "cannot
    // open".
    auto noDatabase = servertest::runServerToEnd({"--listen", "127.0.0.1:0", "--database", "/nonexistent/dir/x.sqlite"});
    EXPECT_EQ(noDatabase.exitStatus, 1);
    EXPECT_NE(noDatabase.output.find("cannot open"), std::string::npos) << noDatabase.output;
}
