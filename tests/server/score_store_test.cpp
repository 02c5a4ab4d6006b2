/*
 * Runs one set of score-store tests against both an SQLite file and a Postgres cluster, then adds
 * tests that only SQLite can answer: refusing a foreign schema version, query plans, and counts
 * after outside edits. Each parameterised test gets a fresh Backend from SetUp, which must report
 * ready before a store is opened. A Backend can open several stores on the same database, so a
 * test can drop its store and reopen to check what was really written. The tests cover literal
 * round trips, duplicate ids, ordering, filters and paging, concurrent adds, and the address
 * purge.
 */
#include "server/postgres_store.h"
#include "server/sqlite_store.h"
#include "server/store_error.h"
#include "server/submission_id.h"

#include "tests/server/postgres_cluster.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <set>
#include <thread>

namespace {

// Every run field gets a value, including a negative vendorId and startTemperature and an empty
// gpuzId, so a round trip also compares signed and empty values; only score, size, length and
// arrival vary per call.
StoredSubmission submission(const std::string& id, int64_t score, int64_t width = 1280, int64_t height = 1024,
                            int64_t seconds = 60, int64_t receivedAt = 1797134268)
{
    StoredSubmission s;
    s.id = id;
    s.receivedAt = receivedAt;
    s.clientAddress = "127.0.0.1";
    s.run.score = score;
    s.run.runSeconds = seconds;
    s.run.timeBased = 1;
    s.run.width = width;
    s.run.height = height;
    s.run.msaa = 4;
    s.run.fullscreen = 1;
    s.run.vendorId = -1;
    s.run.deviceId = 26591;
    s.run.cpuMhz = 3000;
    s.run.activeGpus = 1;
    s.run.email = "fox@example.org";
    s.run.name = "Red Fox";
    s.run.cpu = "AMD Ryzen";
    s.run.os = "Debian 12";
    s.run.renderer = "llvmpipe";
    s.run.drivers = "Mesa 22.3.6";
    s.run.adapterAddress = "00-1A-2B-3C-4D-5E";
    s.run.gpuzId = "";
    s.run.cpuzId = "CPUZ1";
    s.run.startTemperature = -5;
    s.run.endTemperature = 78;
    return s;
}

// Keeps the rows' order, so comparing these vectors checks ordering as well as membership.
std::vector<std::string> ids(const std::vector<StoredSubmission>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.id);
    return out;
}

// One backend under test: it makes stores on the same database, so that a
// test can reopen one as a restarted server does.
class Backend {
public:
    virtual ~Backend() = default;
    // On false, why holds the reason that SetUp prints.
    virtual bool ready(std::string& why) = 0;
    virtual std::unique_ptr<ScoreStore> open() = 0;
};

class SqliteBackend : public Backend {
public:
    bool ready(std::string& why) override
    {
        // Each test gets its own new directory, so no rows carry over between tests.
        directory_ = testsupport::makeTempDir("tuftrun-store");
        // why is set before the check and is read only when ready returns false, i.e. when the
        // directory name came back empty.
        why = "no temporary directory";
        return !directory_.empty();
    }
    // Every call opens a new store on the same file, so a reopened store sees what earlier stores
    // wrote.
    std::unique_ptr<ScoreStore> open() override { return std::make_unique<SqliteStore>(directory_ + "/s.sqlite"); }
    ~SqliteBackend() override
    {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::filesystem::remove_all(directory_, ignored);
    }

private:
    std::string directory_;
};

class PostgresBackend : public Backend {
public:
    bool ready(std::string& why) override
    {
        why = cluster_.failure();
        return cluster_.running();
    }
    // Each call connects a new store to the same cluster URI, which is what the reopen test relies
    // on.
    std::unique_ptr<ScoreStore> open() override { return std::make_unique<PostgresStore>(cluster_.uri(), 4); }

private:
    servertest::PostgresCluster cluster_;
};

enum class StoreKind { Sqlite, Postgres };

class ScoreStoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == StoreKind::Sqlite)
            backend_ = std::make_unique<SqliteBackend>();
        else
            backend_ = std::make_unique<PostgresBackend>();
        std::string why;
        // The database servers are installed by tools/install-deps.sh: a
        // backend that does not come up is a failure, not a skip.
        ASSERT_TRUE(backend_->ready(why)) << why;
        store_ = backend_->open();
    }

    // backend_ is declared before store_, so store_ is destroyed first and the store is closed
    // before the backend removes its directory or cluster.
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<ScoreStore> store_;
};

} // namespace

// Text that would change an SQL statement if spliced into one must come back exactly; the count of
// 1 also shows no dropped table or deleted row.
TEST_P(ScoreStoreTest, KeepsEverySubmissionFieldAndEveryTextLiterally)
{
    auto s = submission(newSubmissionId(), 4321);
    s.run.name = "'; DROP TABLE submissions; --";
    s.run.renderer = "<script>alert(1)</script>";
    s.run.drivers = "Robert\"); DELETE FROM schema_version; --";
    ASSERT_TRUE(store_->add(s));
    auto found = store_->find(s.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, s.id);
    EXPECT_EQ(found->receivedAt, s.receivedAt);
    EXPECT_EQ(found->clientAddress, s.clientAddress);
    const Submission& a = found->run;
    const Submission& b = s.run;
    EXPECT_EQ(std::tie(a.score, a.runSeconds, a.timeBased, a.width, a.height, a.msaa, a.fullscreen, a.vendorId,
                       a.deviceId, a.cpuMhz, a.activeGpus, a.startTemperature, a.endTemperature),
              std::tie(b.score, b.runSeconds, b.timeBased, b.width, b.height, b.msaa, b.fullscreen, b.vendorId,
                       b.deviceId, b.cpuMhz, b.activeGpus, b.startTemperature, b.endTemperature));
    EXPECT_EQ(std::tie(a.email, a.name, a.cpu, a.os, a.renderer, a.drivers, a.adapterAddress, a.gpuzId, a.cpuzId),
              std::tie(b.email, b.name, b.cpu, b.os, b.renderer, b.drivers, b.adapterAddress, b.gpuzId, b.cpuzId));
    EXPECT_EQ(store_->count({}), 1) << "the table is still there and holds the one row";
    // An id of the usual sixteen characters that was never added gives an empty result, not an
    // error.
    EXPECT_FALSE(store_->find("no-such-id-at-al"));
}

TEST_P(ScoreStoreTest, ATakenIdIsRefusedAndTheFirstRowStays)
{
    auto first = submission("SameIdSameIdSame", 100);
    ASSERT_TRUE(store_->add(first));
    // A second add with a taken id reports false instead of throwing, and the stored score stays
    // 100, not 999.
    EXPECT_FALSE(store_->add(submission("SameIdSameIdSame", 999)));
    EXPECT_EQ(store_->find("SameIdSameIdSame")->run.score, 100);
    EXPECT_EQ(store_->count({}), 1);
}

TEST_P(ScoreStoreTest, ListsBestFirstFilteredAndPaged)
{
    // Equal scores go by arrival, then by id.
    ASSERT_TRUE(store_->add(submission("a000000000000000", 500, 1280, 1024, 60, 10)));
    ASSERT_TRUE(store_->add(submission("b000000000000000", 900, 1280, 1024, 60, 20)));
    ASSERT_TRUE(store_->add(submission("c000000000000000", 500, 1280, 1024, 60, 5)));
    ASSERT_TRUE(store_->add(submission("d000000000000000", 700, 800, 600, 60, 1)));
    ASSERT_TRUE(store_->add(submission("e000000000000000", 800, 1280, 1024, 30, 1)));

    // Traced: b 900, e 800, d 700, then c and a both at 500, where c arrived at 5 and a at 10, so
    // c comes first.
    EXPECT_EQ(ids(store_->list({})), (std::vector<std::string>{"b000000000000000", "e000000000000000",
                                                               "d000000000000000", "c000000000000000",
                                                               "a000000000000000"}));
    ScoreQuery resolution;
    resolution.width = 1280;
    resolution.height = 1024;
    // Only d, at 800x600, is left out, leaving 4 rows.
    EXPECT_EQ(store_->count(resolution), 4);
    ScoreQuery both = resolution;
    both.runSeconds = 60;
    // Adding the 60-second filter also drops e (30 s), leaving b, c, a in score then arrival
    // order.
    EXPECT_EQ(ids(store_->list(both)),
              (std::vector<std::string>{"b000000000000000", "c000000000000000", "a000000000000000"}));
    EXPECT_EQ(store_->count(both), 3);
    ScoreQuery secondPage = both;
    secondPage.limit = 2;
    secondPage.offset = 2;
    // Of the three filtered rows, offset 2 skips b and c, so the page of up to 2 holds only a.
    EXPECT_EQ(ids(store_->list(secondPage)), (std::vector<std::string>{"a000000000000000"}));
    ScoreQuery none;
    none.runSeconds = 45;
    EXPECT_TRUE(store_->list(none).empty());
    EXPECT_EQ(store_->count(none), 0);
}

TEST_P(ScoreStoreTest, ManyThreadsAddAtOnceAndAReopenedStoreSeesEveryRow)
{
    constexpr int threads = 8, each = 25;
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < each; ++i)
                if (!store_->add(submission(newSubmissionId(), t * 1000 + i)))
                    ++failures;
        });
    for (auto& w : writers)
        w.join();
    EXPECT_EQ(failures.load(), 0);
    // The first store is closed before reopening, so the count comes from a new store reading what
    // was stored, not from state inside the old object.
    store_.reset();
    auto reopened = backend_->open();
    EXPECT_EQ(reopened->count({}), threads * each);
    ScoreQuery all;
    // The limit is set above the 200 rows so that one page holds all of them.
    all.limit = threads * each + 10;
    auto rows = reopened->list(all);
    auto rowIds = ids(rows);
    std::set<std::string> unique(rowIds.begin(), rowIds.end());
    // A set as large as the row count shows no id was listed twice.
    EXPECT_EQ(unique.size(), size_t(threads * each));
}

TEST_P(ScoreStoreTest, ForgetsOnlyTheAddressesOfRunsOlderThanTheCutoff)
{
    ASSERT_TRUE(store_->add(submission("old", 10, 1280, 1024, 60, 1000)));
    ASSERT_TRUE(store_->add(submission("edge", 20, 1280, 1024, 60, 2000)));
    ASSERT_TRUE(store_->add(submission("new", 30, 1280, 1024, 60, 3000)));
    // The cutoff is strict: only old (1000) is before 2000, while edge (exactly 2000) keeps its
    // address, so the count is 1.
    EXPECT_EQ(store_->forgetAddressesBefore(2000), 1);
    EXPECT_EQ(store_->find("old")->clientAddress, "");
    EXPECT_EQ(store_->find("edge")->clientAddress, "127.0.0.1");
    EXPECT_EQ(store_->find("new")->clientAddress, "127.0.0.1");
    EXPECT_EQ(store_->find("old")->run.name, "Red Fox") << "only the address goes";
    // The address already cleared is not counted again, so repeating the purge returns 0.
    EXPECT_EQ(store_->forgetAddressesBefore(2000), 0) << "a second purge changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Stores, ScoreStoreTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         [](const auto& info) { return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres"; });

TEST(SqliteStore, RefusesADatabaseOfAnotherSchemaVersion)
{
    std::string directory = testsupport::makeTempDir("tuftrun-store");
    std::string path = directory + "/s.sqlite";
    { SqliteStore created(path); }
    // Another version's schema, written with the library itself.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    try {
        // Opening must throw StoreError; reaching the next line means the foreign version was
        // accepted.
        SqliteStore reopened(path);
        FAIL() << "a database of schema version 99 was opened";
    } catch (const StoreError& error) {
        // The message must name the version found, here 99.
        EXPECT_NE(std::string(error.what()).find("schema version 99"), std::string::npos) << error.what();
    }
    std::filesystem::remove_all(directory);
}

TEST(SqliteStore, PlansEveryScorePageWithAnIndex)
{
    std::string directory = testsupport::makeTempDir("tuftrun-store");
    SqliteStore store(directory + "/s.sqlite");
    ScoreQuery resolution;
    resolution.width = 1280;
    resolution.height = 1024;
    ScoreQuery length;
    length.runSeconds = 60;
    ScoreQuery both = resolution;
    both.runSeconds = 60;
    ScoreQuery deepPage;
    deepPage.offset = 5000;
    for (const ScoreQuery& query : {ScoreQuery{}, resolution, length, both, deepPage}) {
        std::string plan;
        // pagePlan returns the plan steps for the page query; joining them lets each check search
        // one string and lets the trace show the whole plan.
        for (const auto& step : store.pagePlan(query))
            plan += step + "; ";
        SCOPED_TRACE(plan);
        // An index gives the rows in the list's order (no sort of what the
        // filter left), and a filter seeks its rows in an index instead of
        // reading the whole list past it.
        EXPECT_NE(plan.find("USING INDEX"), std::string::npos);
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos);
        // A width or runSeconds set in the query counts as a filter; deepPage only sets an offset,
        // so it counts as unfiltered.
        const bool filtered = query.width || query.runSeconds;
        // A SEARCH step appears exactly when a filter is set; unfiltered pages, including the deep
        // one, walk an index without one.
        EXPECT_EQ(plan.find("SEARCH") != std::string::npos, filtered);
    }
    std::filesystem::remove_all(directory);
}

TEST(SqliteStore, CountsStayRightWhateverWritesTheFile)
{
    std::string directory = testsupport::makeTempDir("tuftrun-store");
    std::string path = directory + "/s.sqlite";
    // A raw connection for each statement, apart from the store; an ASSERT inside the lambda
    // returns only from the lambda.
    auto sql = [&](const char* statement) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    {
        SqliteStore store(path);
        ASSERT_TRUE(store.add(submission("a", 1, 1280, 1024, 60)));
        ASSERT_TRUE(store.add(submission("b", 2, 1280, 1024, 300)));
        ASSERT_TRUE(store.add(submission("c", 3, 640, 480, 60)));
    }
    // A file written before the counts existed, then rows changed by hand
    // (another program, an operator's sqlite3 session).
    sql("DROP TRIGGER submissions_counted; DROP TRIGGER submissions_uncounted; DROP TRIGGER submissions_recounted; "
        "DROP TABLE submission_counts");
    // Copies c as a new row d with score 4, listing the columns in table order.
    sql("INSERT INTO submissions SELECT 'd', received_at, client_address, 4, run_seconds, time_based, width, height, "
        "msaa, fullscreen, vendor_id, device_id, cpu_mhz, active_gpus, email, name, cpu, os, renderer, drivers, "
        "adapter_address, gpuz_id, cpuz_id, start_temperature, end_temperature FROM submissions WHERE id = 'c'");
    {
        // Only opened and closed, between the two rounds of hand edits.
        SqliteStore reopened(path);
    }
    // After these edits the rows are b (1280x1024, 300 s), c (640x480, 60 s) and d (now 1280x1024,
    // 60 s).
    sql("DELETE FROM submissions WHERE id = 'a'");
    sql("UPDATE submissions SET width = 1280, height = 1024 WHERE id = 'd'");
    SqliteStore store(path);
    ScoreQuery hd;
    hd.width = 1280;
    hd.height = 1024;
    ScoreQuery minute;
    minute.runSeconds = 60;
    ScoreQuery small;
    small.width = 640;
    small.height = 480;
    // Traced from those rows: all 3, hd matches b and d, minute matches c and d, small matches
    // only c.
    const std::pair<ScoreQuery, int64_t> expected[] = {{{}, 3}, {hd, 2}, {minute, 2}, {small, 1}};
    for (const auto& [query, total] : expected) {
        EXPECT_EQ(store.count(query), total);
        // Each count must equal the number of rows that list returns for the same query.
        EXPECT_EQ(int64_t(store.list(query).size()), total) << "the count agrees with the rows";
    }
    std::filesystem::remove_all(directory);
}
