#pragma once
#include "server/score_store.h"

#include <mutex>
#include <string>

struct sqlite3;

// The embedded default store: one SQLite file in WAL mode, so that readers
// never wait for the writer, with a busy timeout for other processes that open
// it. One connection serves all threads in turn; SQLite writes one at a time
// anyway.
class SqliteStore : public ScoreStore {
public:
    // Opens or creates the file and its schema; throws StoreError on failure.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool add(const StoredSubmission& submission) override;
    std::optional<StoredSubmission> find(const std::string& id) override;
    std::vector<StoredSubmission> list(const ScoreQuery& query) override;
    int64_t count(const ScoreQuery& query) override;

private:
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};
