#pragma once
#include "server/score_store.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

// The embedded default store: one SQLite file in WAL mode. One connection
// writes (SQLite writes one at a time anyway); the score pages read on
// read-only connections of their own, so that a slow page never holds up a
// validation. A busy timeout covers other processes that open the file.
class SqliteStore : public ScoreStore {
public:
    // Opens or creates the file and its schema, with `readers` read-only
    // connections beside the writer (none for ":memory:", whose data only
    // the writer sees); throws StoreError on failure.
    explicit SqliteStore(const std::string& path, int readers = 4);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool add(const StoredSubmission& submission) override;
    std::optional<StoredSubmission> find(const std::string& id) override;
    std::vector<StoredSubmission> list(const ScoreQuery& query) override;
    int64_t count(const ScoreQuery& query) override;
    int64_t forgetAddressesBefore(int64_t receivedBefore) override;

    // How SQLite plans a score page's query, one line per step, for
    // checking that every filter and the order use an index.
    std::vector<std::string> pagePlan(const ScoreQuery& query);

private:
    class Reader;
    sqlite3* borrowReader();
    void giveBack(sqlite3* reader);

    std::mutex writerMutex_;
    sqlite3* db_ = nullptr;
    std::mutex readersMutex_;
    std::condition_variable readerFree_;
    std::vector<sqlite3*> readers_;
    std::vector<sqlite3*> idleReaders_;
};
