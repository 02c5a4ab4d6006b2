#pragma once
#include "server/score_store.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <libpq-fe.h>

#include <memory>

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
    int64_t forgetAddressesBefore(int64_t receivedBefore) override;

private:
    class Lease;
    struct Pooled {
        pg_conn* connection;
        bool broken; // its last statement was cut off: reset before use
    };
    using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

    // Runs one statement on a pooled connection and checks its status;
    // throws StoreError. `retried` tells whether it ran a second time
    // after its connection was reset.
    Result execute(const std::string& sql, const std::vector<std::string>& parameters, ExecStatusType wanted,
                   bool* retried = nullptr);
    Pooled borrow();
    void giveBack(Pooled connection);

    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<pg_conn*> all_;
    std::vector<Pooled> idle_;
};
