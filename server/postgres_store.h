#pragma once
#include "server/score_store.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

struct pg_conn;

// The store for deployments that outgrow one machine: several server
// instances share one PostgreSQL database. A small pool of connections lets
// request threads work in parallel; each query borrows one.
class PostgresStore : public ScoreStore {
public:
    // Connects with a libpq connection string or URI ("postgresql://USER@HOST/DB")
    // and creates or checks the schema; throws StoreError on failure.
    PostgresStore(const std::string& connection, int poolSize);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    bool add(const StoredSubmission& submission) override;
    std::optional<StoredSubmission> find(const std::string& id) override;
    std::vector<StoredSubmission> list(const ScoreQuery& query) override;
    int64_t count(const ScoreQuery& query) override;

private:
    class Lease;
    pg_conn* borrow();
    void giveBack(pg_conn* connection);

    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<pg_conn*> all_;
    std::vector<pg_conn*> idle_;
};
