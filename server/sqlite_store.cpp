/*
 * Keeps submissions in one SQLite file, with a single writer connection guarded by writerMutex_
 * and a pool of read-only connections. The constructor creates or checks the schema, indexes,
 * count table and triggers in one immediate transaction, and only then opens the readers. add and
 * forgetAddressesBefore write under writerMutex_. find, list, count and pagePlan each hold a
 * Reader for the life of one statement, which borrows an idle read connection or falls back to the
 * writer. Column order and filter clauses come from storeschema, so the texts bound on insert are
 * read back in the same positions.
 */
#include "server/sqlite_store.h"

#include "server/store_error.h"
#include "server/store_schema.h"

#include <sqlite3.h>

#include <memory>

namespace {

// One prepared statement, finalised when it goes out of scope.
class Statement {
public:
    // Passing -1 as the length makes SQLite read the SQL up to its terminating NUL. A failure
    // throws with the connection's own message, so the caller never gets a half-built statement.
    Statement(sqlite3* db, const std::string& sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement_); }
    // Copying is deleted so that each prepared statement is finalised exactly once, by the one
    // destructor that owns it.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's string may be gone
        // before step() runs.
        if (sqlite3_bind_text(statement_, index, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    void bindInteger(int index, int64_t value)
    {
        if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK)
            throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    // SQLITE_ROW or SQLITE_DONE; anything else throws.
    int step()
    {
        int result = sqlite3_step(statement_);
        if (result != SQLITE_ROW && result != SQLITE_DONE)
            throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_));
        return result;
    }
    // Same as step(), except that a constraint violation is returned instead of thrown. add uses
    // this to report a duplicate id as false rather than as an error.
    int stepAllowingConstraint()
    {
        int result = sqlite3_step(statement_);
        if (result == SQLITE_CONSTRAINT)
            return result;
        if (result != SQLITE_ROW && result != SQLITE_DONE)
            throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_));
        return result;
    }
    std::string text(int column)
    {
        // Integer columns come back as their decimal text, which is what readRow expects. A NULL
        // value gives a null pointer and so an empty string. column_bytes is called after
        // column_text so that the length is that of the converted text.
        auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return bytes ? std::string(bytes, size_t(sqlite3_column_bytes(statement_, column))) : std::string();
    }
    int64_t integer(int column) { return sqlite3_column_int64(statement_, column); }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Runs SQL that has no parameters and needs no result rows. SQLite's error message is copied
// before it is freed, and only then is the exception thrown.
void execute(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw StoreError("SQLite: " + text);
    }
}

// Placeholder for the n-th parameter, for example numbered(3) is "?3". It is passed to filterOf so
// that filter placeholders and LIMIT/OFFSET share one numbering.
std::string numbered(int index)
{
    return "?" + std::to_string(index);
}

// Reads columnCount columns as text, in columnList order, and parses them back with
// fromColumnValues. The statement must have selected columnList.
StoredSubmission readRow(Statement& statement)
{
    std::vector<std::string> values;
    for (int i = 0; i < storeschema::columnCount; ++i)
        values.push_back(statement.text(i));
    return storeschema::fromColumnValues(values);
}

} // namespace

// A read-only connection borrowed for one query; the writer when there
// are none.
class SqliteStore::Reader {
public:
    // borrowReader returns null only when the store has no read connections. In that case the
    // query runs on the writer, and taking writerMutex_ keeps it from overlapping any write.
    explicit Reader(SqliteStore& store) : store_(store), db_(store.borrowReader())
    {
        if (!db_)
            writerLock_ = std::unique_lock(store.writerMutex_);
    }
    ~Reader()
    {
        // When the writer lock is held, db_ is null and there is nothing to return. The lock
        // itself is released by writerLock_'s own destructor.
        if (!writerLock_.owns_lock())
            store_.giveBack(db_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    sqlite3* get() const { return db_ ? db_ : store_.db_; }

private:
    SqliteStore& store_;
    sqlite3* db_;
    std::unique_lock<std::mutex> writerLock_;
};

SqliteStore::SqliteStore(const std::string& path, int readers)
{
    // FULLMUTEX makes the writer connection serialise its own use across threads, on top of
    // writerMutex_. If opening fails, db_ may still be set and must be closed. A null db_ means
    // SQLite could not even allocate the handle.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw StoreError("SQLite: cannot open " + path + ": " + message);
    }
    try {
        // Waits up to 5000 ms for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(db_, 5000);
        // WAL: readers of the score pages never block the writer. NORMAL sync
        // keeps every committed row across a crash of this process (the
        // commit is in the operating system's hands once it returns).
        execute(db_, "PRAGMA journal_mode=WAL");
        execute(db_, "PRAGMA synchronous=NORMAL");
        // The write lock is taken before the version is read. Two servers starting on the same
        // file therefore cannot both see version 0 and both create the table. If anything below
        // throws, closing the connection in the catch block discards the whole transaction.
        execute(db_, "BEGIN IMMEDIATE");
        execute(db_, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        // Zero means schema_version has no row yet, which is the case for a new file.
        int64_t version = 0;
        {
            Statement read(db_, "SELECT version FROM schema_version");
            if (read.step() == SQLITE_ROW)
                version = read.integer(0);
        }
        if (version == 0) {
            execute(db_, "CREATE TABLE submissions ("
                         "id TEXT PRIMARY KEY, received_at INTEGER NOT NULL, client_address TEXT NOT NULL, "
                         "score INTEGER NOT NULL, run_seconds INTEGER NOT NULL, time_based INTEGER NOT NULL, "
                         "width INTEGER NOT NULL, height INTEGER NOT NULL, msaa INTEGER NOT NULL, "
                         "fullscreen INTEGER NOT NULL, vendor_id INTEGER NOT NULL, device_id INTEGER NOT NULL, "
                         "cpu_mhz INTEGER NOT NULL, active_gpus INTEGER NOT NULL, email TEXT NOT NULL, "
                         "name TEXT NOT NULL, cpu TEXT NOT NULL, os TEXT NOT NULL, renderer TEXT NOT NULL, "
                         "drivers TEXT NOT NULL, adapter_address TEXT NOT NULL, gpuz_id TEXT NOT NULL, "
                         "cpuz_id TEXT NOT NULL, start_temperature INTEGER NOT NULL, "
                         "end_temperature INTEGER NOT NULL)");
            // Matches storeschema::ranking column for column, so the unfiltered list can read rows
            // in index order without sorting.
            execute(db_, "CREATE INDEX submissions_by_score ON submissions (score DESC, received_at, id)");
            Statement write(db_, "INSERT INTO schema_version (version) VALUES (?1)");
            // The version is bound as text. The INTEGER column's affinity stores it as a number,
            // so the later read.integer(0) compares equal.
            write.bind(1, std::to_string(scoreSchemaVersion));
            write.step();
        } else if (version != scoreSchemaVersion) {
            throw StoreError("SQLite: " + path + " has schema version " + std::to_string(version) + ", this server " +
                             std::to_string(scoreSchemaVersion));
        }
        // One index per way the score list can be filtered, each ending in
        // the list's order, so that a page and its count read only the rows
        // they show; one for the daily purge of old addresses. Made on every
        // start: files written before they existed gain them.
        execute(db_, "CREATE INDEX IF NOT EXISTS submissions_by_resolution ON submissions "
                     "(width, height, score DESC, received_at, id)");
        execute(db_, "CREATE INDEX IF NOT EXISTS submissions_by_length ON submissions "
                     "(run_seconds, score DESC, received_at, id)");
        execute(db_, "CREATE INDEX IF NOT EXISTS submissions_by_resolution_and_length ON submissions "
                     "(width, height, run_seconds, score DESC, received_at, id)");
        execute(db_, "CREATE INDEX IF NOT EXISTS submissions_by_time ON submissions (received_at)");
        // The list's total is counted per resolution and run length as rows
        // come and go: a count over the rows themselves grows with the table
        // (tens of milliseconds at a million). The triggers live in the file,
        // so every writer keeps the counts right; a file without them is
        // counted once here.
        bool counted = false;
        {
            // Checked by hand instead of IF NOT EXISTS, because the seeding below must run only
            // when the table is new. Seeding an existing table would double every count.
            Statement exists(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'submission_counts'");
            counted = exists.step() == SQLITE_ROW;
        }
        if (!counted) {
            execute(db_, "CREATE TABLE submission_counts (width INTEGER NOT NULL, height INTEGER NOT NULL, "
                         "run_seconds INTEGER NOT NULL, n INTEGER NOT NULL, "
                         "PRIMARY KEY (width, height, run_seconds))");
            // Seeds one row per (width, height, run_seconds) group from the rows already present.
            // The triggers do not exist yet, and the transaction shuts out other writers, so no
            // row is counted twice or missed.
            execute(db_, "INSERT INTO submission_counts SELECT width, height, run_seconds, count(*) "
                         "FROM submissions GROUP BY width, height, run_seconds");
        }
        // An upsert: the first row of a group inserts n = 1, and each later one adds 1. For
        // example, two 1920×1080 runs of 60 seconds leave n = 2 for (1920, 1080, 60).
        execute(db_, "CREATE TRIGGER IF NOT EXISTS submissions_counted AFTER INSERT ON submissions BEGIN "
                     "INSERT INTO submission_counts (width, height, run_seconds, n) "
                     "VALUES (NEW.width, NEW.height, NEW.run_seconds, 1) "
                     "ON CONFLICT (width, height, run_seconds) DO UPDATE SET n = n + 1; END");
        // Groups whose n falls to 0 stay in the table. They add nothing to count()'s sum.
        execute(db_, "CREATE TRIGGER IF NOT EXISTS submissions_uncounted AFTER DELETE ON submissions BEGIN "
                     "UPDATE submission_counts SET n = n - 1 WHERE width = OLD.width AND height = OLD.height "
                     "AND run_seconds = OLD.run_seconds; END");
        // A row whose resolution or length changes moves one unit from its old group to its new
        // one, so the total stays the same.
        execute(db_, "CREATE TRIGGER IF NOT EXISTS submissions_recounted AFTER UPDATE OF width, height, run_seconds "
                     "ON submissions BEGIN "
                     "UPDATE submission_counts SET n = n - 1 WHERE width = OLD.width AND height = OLD.height "
                     "AND run_seconds = OLD.run_seconds; "
                     "INSERT INTO submission_counts (width, height, run_seconds, n) "
                     "VALUES (NEW.width, NEW.height, NEW.run_seconds, 1) "
                     "ON CONFLICT (width, height, run_seconds) DO UPDATE SET n = n + 1; END");
        execute(db_, "COMMIT");
        // Every connection to an in-memory database gets a database of its own, so separate
        // readers would see nothing. With no readers opened, every Reader falls back to the
        // writer.
        const bool inMemory = path.empty() || path == ":memory:" || path.starts_with("file::memory:");
        // The readers open after COMMIT, so they see the finished schema. NOMUTEX is used because
        // the pool hands each reader to one thread at a time.
        for (int i = 0; i < readers && !inMemory; ++i) {
            sqlite3* reader = nullptr;
            if (sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
                SQLITE_OK) {
                std::string message = reader ? sqlite3_errmsg(reader) : "out of memory";
                sqlite3_close(reader);
                throw StoreError("SQLite: cannot open " + path + " for reading: " + message);
            }
            sqlite3_busy_timeout(reader, 5000);
            readers_.push_back(reader);
        }
        // Every reader starts idle. readers_ never changes after this, and the destructor closes
        // exactly these handles.
        idleReaders_ = readers_;
    } catch (...) {
        // Closes whatever was opened before the failure. Closing the writer also drops an
        // unfinished schema transaction.
        for (sqlite3* reader : readers_)
            sqlite3_close(reader);
        sqlite3_close(db_);
        throw;
    }
}

SqliteStore::~SqliteStore()
{
    for (sqlite3* reader : readers_)
        sqlite3_close(reader);
    sqlite3_close(db_);
}

sqlite3* SqliteStore::borrowReader()
{
    // readers_ is filled only in the constructor, so this check needs no lock.
    if (readers_.empty())
        return nullptr;
    std::unique_lock lock(readersMutex_);
    // Blocks until another query gives a connection back. The number of simultaneous reads is
    // therefore at most the number of readers.
    readerFree_.wait(lock, [&] { return !idleReaders_.empty(); });
    sqlite3* reader = idleReaders_.back();
    idleReaders_.pop_back();
    return reader;
}

void SqliteStore::giveBack(sqlite3* reader)
{
    {
        std::lock_guard lock(readersMutex_);
        idleReaders_.push_back(reader);
    }
    // Notifies after the lock is released, so the woken borrower does not immediately block on
    // readersMutex_.
    readerFree_.notify_one();
}

bool SqliteStore::add(const StoredSubmission& submission)
{
    // Builds "?1, ?2, …, ?25" before taking the lock, so the string work never holds up other
    // writers.
    std::string placeholders;
    for (int i = 1; i <= storeschema::columnCount; ++i)
        placeholders += (i > 1 ? ", " : "") + numbered(i);
    std::lock_guard lock(writerMutex_);
    Statement insert(db_, std::string("INSERT INTO submissions (") + storeschema::columnList + ") VALUES (" +
                              placeholders + ")");
    auto values = storeschema::columnValues(submission);
    for (int i = 0; i < storeschema::columnCount; ++i)
        insert.bind(i + 1, values[size_t(i)]);
    // A constraint violation, such as an id that is already stored, gives false. Any other failure
    // throws.
    return insert.stepAllowingConstraint() == SQLITE_DONE;
}

std::optional<StoredSubmission> SqliteStore::find(const std::string& id)
{
    Reader reader(*this);
    Statement select(reader.get(), std::string("SELECT ") + storeschema::columnList + " FROM submissions WHERE id = ?1");
    select.bind(1, id);
    // id is the primary key, so at most one row matches and the first step decides the result.
    if (select.step() != SQLITE_ROW)
        return std::nullopt;
    return readRow(select);
}

std::vector<StoredSubmission> SqliteStore::list(const ScoreQuery& query)
{
    auto filter = storeschema::filterOf(query, numbered);
    // Filter parameters take ?1 to ?k, LIMIT takes ?k+1 and OFFSET takes ?k+2. For example, a
    // width and height filter gives "… WHERE width = ?1 AND height = ?2 … LIMIT ?3 OFFSET ?4".
    int next = int(filter.parameters.size()) + 1;
    Reader reader(*this);
    Statement select(reader.get(), std::string("SELECT ") + storeschema::columnList + " FROM submissions" + filter.where +
                              storeschema::ranking + " LIMIT " + numbered(next) + " OFFSET " + numbered(next + 1));
    for (size_t i = 0; i < filter.parameters.size(); ++i)
        select.bind(int(i) + 1, filter.parameters[i]);
    select.bindInteger(next, query.limit);
    select.bindInteger(next + 1, query.offset);
    std::vector<StoredSubmission> rows;
    while (select.step() == SQLITE_ROW)
        rows.push_back(readRow(select));
    return rows;
}

int64_t SqliteStore::count(const ScoreQuery& query)
{
    auto filter = storeschema::filterOf(query, numbered);
    Reader reader(*this);
    // The filter's column names also exist in submission_counts, so the same WHERE text applies
    // there. For example, groups (1920, 1080, 60) = 3 and (1920, 1080, 120) = 2 give 5 for width
    // 1920. sum() over no matching groups is NULL, which coalesce turns into 0.
    Statement select(reader.get(), "SELECT coalesce(sum(n), 0) FROM submission_counts" + filter.where);
    for (size_t i = 0; i < filter.parameters.size(); ++i)
        select.bind(int(i) + 1, filter.parameters[i]);
    select.step();
    return select.integer(0);
}

int64_t SqliteStore::forgetAddressesBefore(int64_t receivedBefore)
{
    std::lock_guard lock(writerMutex_);
    // Rows already blanked are skipped, so a repeated purge reports only the addresses it actually
    // cleared. submissions_by_time serves the received_at range.
    Statement update(db_, "UPDATE submissions SET client_address = '' WHERE received_at < ?1 AND client_address <> ''");
    update.bindInteger(1, receivedBefore);
    update.step();
    // Counts the rows changed by the UPDATE just run. Holding writerMutex_ keeps any other write
    // from running between the two calls.
    return sqlite3_changes(db_);
}

std::vector<std::string> SqliteStore::pagePlan(const ScoreQuery& query)
{
    auto filter = storeschema::filterOf(query, numbered);
    int next = int(filter.parameters.size()) + 1;
    Reader reader(*this);
    // Exactly the SQL that list() prepares, prefixed with EXPLAIN QUERY PLAN, with the same
    // bindings. The plan therefore describes the real page query.
    Statement explain(reader.get(), std::string("EXPLAIN QUERY PLAN SELECT ") + storeschema::columnList +
                                        " FROM submissions" + filter.where + storeschema::ranking + " LIMIT " +
                                        numbered(next) + " OFFSET " + numbered(next + 1));
    for (size_t i = 0; i < filter.parameters.size(); ++i)
        explain.bind(int(i) + 1, filter.parameters[i]);
    explain.bindInteger(next, query.limit);
    explain.bindInteger(next + 1, query.offset);
    std::vector<std::string> steps;
    while (explain.step() == SQLITE_ROW)
        steps.push_back(explain.text(3));
    return steps;
}
