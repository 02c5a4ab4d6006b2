#include "server/postgres_store.h"

#include "server/store_error.h"
#include "server/store_schema.h"

#include <libpq-fe.h>

#include <memory>

namespace {

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string dollar(int index)
{
    return "$" + std::to_string(index);
}

// Runs one parameterised statement; the values travel apart from the text.
Result run(pg_conn* connection, const std::string& sql, const std::vector<std::string>& parameters)
{
    std::vector<const char*> values;
    for (const auto& p : parameters)
        values.push_back(p.c_str());
    return Result(PQexecParams(connection, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr,
                               0));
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
    pg_conn* get() const { return connection_; }

private:
    PostgresStore& store_;
    pg_conn* connection_;
};

PostgresStore::PostgresStore(const std::string& connection, int poolSize)
{
    try {
        for (int i = 0; i < std::max(1, poolSize); ++i) {
            pg_conn* c = PQconnectdb(connection.c_str());
            if (!c)
                throw StoreError("PostgreSQL: out of memory");
            all_.push_back(c);
            if (PQstatus(c) != CONNECTION_OK)
                throw StoreError(std::string("PostgreSQL: cannot connect: ") + PQerrorMessage(c));
        }
        idle_ = all_;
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

pg_conn* PostgresStore::borrow()
{
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [&] { return !idle_.empty(); });
    pg_conn* c = idle_.back();
    idle_.pop_back();
    return c;
}

void PostgresStore::giveBack(pg_conn* connection)
{
    // A connection the server dropped is remade before anyone else gets it.
    if (PQstatus(connection) != CONNECTION_OK)
        PQreset(connection);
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
    Lease c(*this);
    Result result = run(c.get(),
                        std::string("INSERT INTO submissions (") + storeschema::columnList + ") VALUES (" +
                            placeholders + ") ON CONFLICT (id) DO NOTHING",
                        storeschema::columnValues(submission));
    expect(c.get(), result, PGRES_COMMAND_OK);
    return std::string(PQcmdTuples(result.get())) == "1";
}

std::optional<StoredSubmission> PostgresStore::find(const std::string& id)
{
    Lease c(*this);
    Result result =
        run(c.get(), std::string("SELECT ") + storeschema::columnList + " FROM submissions WHERE id = $1", {id});
    expect(c.get(), result, PGRES_TUPLES_OK);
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
    Lease c(*this);
    Result result = run(c.get(),
                        std::string("SELECT ") + storeschema::columnList + " FROM submissions" + filter.where +
                            storeschema::ranking + " LIMIT " + dollar(next) + " OFFSET " + dollar(next + 1),
                        filter.parameters);
    expect(c.get(), result, PGRES_TUPLES_OK);
    std::vector<StoredSubmission> rows;
    for (int row = 0; row < PQntuples(result.get()); ++row)
        rows.push_back(readRow(result.get(), row));
    return rows;
}

int64_t PostgresStore::count(const ScoreQuery& query)
{
    auto filter = storeschema::filterOf(query, dollar);
    Lease c(*this);
    Result result = run(c.get(), "SELECT count(*) FROM submissions" + filter.where, filter.parameters);
    expect(c.get(), result, PGRES_TUPLES_OK);
    return std::stoll(PQgetvalue(result.get(), 0, 0));
}
