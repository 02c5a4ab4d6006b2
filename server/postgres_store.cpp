#include "server/postgres_store.h"

#include "server/store_error.h"
#include "server/store_schema.h"

#include <libpq-fe.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <memory>

namespace {

// A whole statement's time, sending and answer. The database's own
// statement_timeout is a little shorter, so that a slow query is cancelled
// there and its connection stays usable.
constexpr auto postgresStatementDeadline = std::chrono::seconds(3);

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

Result noResult()
{
    return Result(nullptr, PQclear);
}

std::string dollar(int index)
{
    return "$" + std::to_string(index);
}

// Runs one parameterised statement; the values travel apart from the text.
// The whole statement, sending and answer, has a deadline of its own: a
// frozen database server enforces no statement_timeout, and a worker must
// not wait on it for ever. A statement cut off marks its connection broken.
Result run(pg_conn* connection, const std::string& sql, const std::vector<std::string>& parameters,
           bool* timedOut = nullptr)
{
    std::vector<const char*> values;
    for (const auto& p : parameters)
        values.push_back(p.c_str());
    if (!PQsendQueryParams(connection, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr,
                           0))
        return noResult();
    const auto deadline = std::chrono::steady_clock::now() + postgresStatementDeadline;
    auto waitFor = [&](short events) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd socket{PQsocket(connection), events, 0};
        int ready = poll(&socket, 1, int(left.count()));
        return ready > 0 || (ready < 0 && errno == EINTR);
    };
    for (int flushed; (flushed = PQflush(connection)) != 0;) {
        if (flushed < 0)
            return noResult();
        if (!waitFor(POLLIN | POLLOUT)) {
            if (timedOut)
                *timedOut = true;
            return noResult();
        }
        if (!PQconsumeInput(connection))
            return noResult();
    }
    Result last = noResult();
    for (;;) {
        while (PQisBusy(connection)) {
            if (!waitFor(POLLIN)) {
                if (timedOut)
                    *timedOut = true;
                return noResult();
            }
            if (!PQconsumeInput(connection))
                return noResult();
        }
        PGresult* next = PQgetResult(connection);
        if (!next)
            break;
        // The first error is the one that says why.
        if (!last || PQresultStatus(last.get()) == PGRES_COMMAND_OK || PQresultStatus(last.get()) == PGRES_TUPLES_OK)
            last = Result(next, PQclear);
        else
            PQclear(next);
    }
    return last;
}

void expect(pg_conn* connection, const Result& result, ExecStatusType wanted)
{
    if (!result || PQresultStatus(result.get()) != wanted)
        throw StoreError(std::string("PostgreSQL: ") + PQerrorMessage(connection));
}

StoredSubmission readRow(PGresult* result, int row)
{
    std::vector<std::string> values;
    for (int i = 0; i < storeschema::columnCount; ++i)
        values.emplace_back(PQgetvalue(result, row, i), size_t(PQgetlength(result, row, i)));
    return storeschema::fromColumnValues(values);
}

} // namespace

// A connection borrowed from the pool for one statement, returned on scope exit.
class PostgresStore::Lease {
public:
    explicit Lease(PostgresStore& store) : store_(store), connection_(store.borrow()) {}
    ~Lease() { store_.giveBack(connection_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pg_conn* get() const { return connection_.connection; }
    bool broken() const { return connection_.broken; }
    void markBroken(bool broken) { connection_.broken = broken; }

private:
    PostgresStore& store_;
    Pooled connection_;
};

namespace {

// Connects with the server's own time limits first and the address after
// them, so that settings written into the address win: a connection attempt
// gives up after 2 s, TCP keepalives find a vanished database host within
// about 20 s, and the database cancels a statement after 2.5 s. The password
// comes from PGPASSWORD or the PGPASSFILE file, as libpq reads them.
pg_conn* connectTo(const std::string& address)
{
    const char* keywords[] = {"connect_timeout", "keepalives",       "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "options",         "dbname",          nullptr};
    const char* values[] = {"2", "1", "10", "3", "3", "-c statement_timeout=2500", address.c_str(), nullptr};
    return PQconnectdbParams(keywords, values, 1);
}

} // namespace

Result PostgresStore::execute(const std::string& sql, const std::vector<std::string>& parameters,
                              ExecStatusType wanted, bool* retried)
{
    Lease lease(*this);
    bool reset = false;
    if (lease.broken() || PQstatus(lease.get()) != CONNECTION_OK) {
        PQreset(lease.get());
        reset = true;
        lease.markBroken(PQstatus(lease.get()) != CONNECTION_OK);
    }
    for (;;) {
        bool timedOut = false;
        Result result = run(lease.get(), sql, parameters, &timedOut);
        if (result && PQresultStatus(result.get()) == wanted)
            return result;
        if (timedOut) {
            lease.markBroken(true);
            throw StoreError("PostgreSQL: no answer within " +
                             std::to_string(postgresStatementDeadline.count()) + " s");
        }
        std::string why = result ? PQresultErrorMessage(result.get()) : PQerrorMessage(lease.get());
        // A pooled connection that broke while idle (the database was
        // restarted) fails its first statement: reset it and try once more.
        if (!reset && PQstatus(lease.get()) == CONNECTION_BAD) {
            reset = true;
            PQreset(lease.get());
            if (PQstatus(lease.get()) == CONNECTION_OK) {
                if (retried)
                    *retried = true;
                continue;
            }
        }
        lease.markBroken(PQstatus(lease.get()) != CONNECTION_OK);
        throw StoreError("PostgreSQL: " + why);
    }
}

PostgresStore::PostgresStore(const std::string& connection, int poolSize)
{
    try {
        for (int i = 0; i < std::max(1, poolSize); ++i) {
            pg_conn* c = connectTo(connection);
            if (!c)
                throw StoreError("PostgreSQL: out of memory");
            all_.push_back(c);
            if (PQstatus(c) != CONNECTION_OK)
                throw StoreError(std::string("PostgreSQL: cannot connect: ") + PQerrorMessage(c));
        }
        for (pg_conn* each : all_)
            idle_.push_back({each, false});
        pg_conn* c = all_.front();
        // Several instances may start at once on an empty database: the
        // advisory lock lets one of them create the schema.
        expect(c, run(c, "SELECT pg_advisory_lock(7306120)", {}), PGRES_TUPLES_OK);
        try {
            expect(c, run(c, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", {}),
                   PGRES_COMMAND_OK);
            Result version = run(c, "SELECT version FROM schema_version", {});
            expect(c, version, PGRES_TUPLES_OK);
            if (PQntuples(version.get()) == 0) {
                expect(c, run(c, "BEGIN", {}), PGRES_COMMAND_OK);
                expect(c,
                       run(c,
                           "CREATE TABLE submissions ("
                           "id TEXT PRIMARY KEY, received_at BIGINT NOT NULL, client_address TEXT NOT NULL, "
                           "score BIGINT NOT NULL, run_seconds BIGINT NOT NULL, time_based BIGINT NOT NULL, "
                           "width BIGINT NOT NULL, height BIGINT NOT NULL, msaa BIGINT NOT NULL, "
                           "fullscreen BIGINT NOT NULL, vendor_id BIGINT NOT NULL, device_id BIGINT NOT NULL, "
                           "cpu_mhz BIGINT NOT NULL, active_gpus BIGINT NOT NULL, email TEXT NOT NULL, "
                           "name TEXT NOT NULL, cpu TEXT NOT NULL, os TEXT NOT NULL, renderer TEXT NOT NULL, "
                           "drivers TEXT NOT NULL, adapter_address TEXT NOT NULL, gpuz_id TEXT NOT NULL, "
                           "cpuz_id TEXT NOT NULL, start_temperature BIGINT NOT NULL, "
                           "end_temperature BIGINT NOT NULL)",
                           {}),
                       PGRES_COMMAND_OK);
                expect(c,
                       run(c, "CREATE INDEX submissions_by_score ON submissions (score DESC, received_at, id)", {}),
                       PGRES_COMMAND_OK);
                expect(c, run(c, "INSERT INTO schema_version (version) VALUES ($1)",
                              {std::to_string(scoreSchemaVersion)}),
                       PGRES_COMMAND_OK);
                expect(c, run(c, "COMMIT", {}), PGRES_COMMAND_OK);
            } else if (std::string(PQgetvalue(version.get(), 0, 0)) != std::to_string(scoreSchemaVersion)) {
                throw StoreError(std::string("PostgreSQL: the database has schema version ") +
                                 PQgetvalue(version.get(), 0, 0) + ", this server " +
                                 std::to_string(scoreSchemaVersion));
            }
            // The same indexes as the SQLite store's: one per way the list
            // is filtered, ending in its order, and one for the purge.
            for (const char* index :
                 {"CREATE INDEX IF NOT EXISTS submissions_by_resolution ON submissions "
                  "(width, height, score DESC, received_at, id)",
                  "CREATE INDEX IF NOT EXISTS submissions_by_length ON submissions "
                  "(run_seconds, score DESC, received_at, id)",
                  "CREATE INDEX IF NOT EXISTS submissions_by_resolution_and_length ON submissions "
                  "(width, height, run_seconds, score DESC, received_at, id)",
                  "CREATE INDEX IF NOT EXISTS submissions_by_time ON submissions (received_at)"})
                expect(c, run(c, index, {}), PGRES_COMMAND_OK);
        } catch (...) {
            run(c, "ROLLBACK", {});
            run(c, "SELECT pg_advisory_unlock(7306120)", {});
            throw;
        }
        expect(c, run(c, "SELECT pg_advisory_unlock(7306120)", {}), PGRES_TUPLES_OK);
    } catch (...) {
        for (pg_conn* c : all_)
            PQfinish(c);
        throw;
    }
}

PostgresStore::~PostgresStore()
{
    for (pg_conn* c : all_)
        PQfinish(c);
}

PostgresStore::Pooled PostgresStore::borrow()
{
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [&] { return !idle_.empty(); });
    Pooled c = idle_.back();
    idle_.pop_back();
    return c;
}

void PostgresStore::giveBack(Pooled connection)
{
    // A broken connection is remade by its next user, inside that user's
    // time limit, not here on the way out of a failed request.
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(connection);
    }
    returned_.notify_one();
}

bool PostgresStore::add(const StoredSubmission& submission)
{
    std::string placeholders;
    for (int i = 1; i <= storeschema::columnCount; ++i)
        placeholders += (i > 1 ? ", " : "") + dollar(i);
    bool retried = false;
    Result result = execute(std::string("INSERT INTO submissions (") + storeschema::columnList + ") VALUES (" +
                                placeholders + ") ON CONFLICT (id) DO NOTHING",
                            storeschema::columnValues(submission), PGRES_COMMAND_OK, &retried);
    if (std::string(PQcmdTuples(result.get())) == "1")
        return true;
    if (!retried)
        return false;
    // The first attempt may have been committed before the connection
    // broke: the id is then taken by this very submission.
    Result mine = execute("SELECT 1 FROM submissions WHERE id = $1 AND received_at = $2 AND client_address = $3 "
                          "AND score = $4",
                          {submission.id, std::to_string(submission.receivedAt), submission.clientAddress,
                           std::to_string(submission.run.score)},
                          PGRES_TUPLES_OK);
    return PQntuples(mine.get()) == 1;
}

std::optional<StoredSubmission> PostgresStore::find(const std::string& id)
{
    Result result = execute(std::string("SELECT ") + storeschema::columnList + " FROM submissions WHERE id = $1",
                            {id}, PGRES_TUPLES_OK);
    if (PQntuples(result.get()) == 0)
        return std::nullopt;
    return readRow(result.get(), 0);
}

std::vector<StoredSubmission> PostgresStore::list(const ScoreQuery& query)
{
    auto filter = storeschema::filterOf(query, dollar);
    int next = int(filter.parameters.size()) + 1;
    filter.parameters.push_back(std::to_string(query.limit));
    filter.parameters.push_back(std::to_string(query.offset));
    Result result = execute(std::string("SELECT ") + storeschema::columnList + " FROM submissions" + filter.where +
                                storeschema::ranking + " LIMIT " + dollar(next) + " OFFSET " + dollar(next + 1),
                            filter.parameters, PGRES_TUPLES_OK);
    std::vector<StoredSubmission> rows;
    for (int row = 0; row < PQntuples(result.get()); ++row)
        rows.push_back(readRow(result.get(), row));
    return rows;
}

int64_t PostgresStore::count(const ScoreQuery& query)
{
    auto filter = storeschema::filterOf(query, dollar);
    Result result = execute("SELECT count(*) FROM submissions" + filter.where, filter.parameters, PGRES_TUPLES_OK);
    return std::stoll(PQgetvalue(result.get(), 0, 0));
}

int64_t PostgresStore::forgetAddressesBefore(int64_t receivedBefore)
{
    Result result = execute("UPDATE submissions SET client_address = '' WHERE received_at < $1 AND client_address <> ''",
                            {std::to_string(receivedBefore)}, PGRES_COMMAND_OK);
    return std::stoll(PQcmdTuples(result.get()));
}
