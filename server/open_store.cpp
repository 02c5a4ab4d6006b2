/*
 * PostgreSQL gets a pool of `connections` connections; the SQLite store is opened without that
 * count.
 */
#include "server/open_store.h"

#include "server/postgres_store.h"
#include "server/server_options.h"
#include "server/sqlite_store.h"

std::unique_ptr<ScoreStore> openStore(const std::string& database, int connections)
{
    if (isPostgresDatabase(database))
        return std::make_unique<PostgresStore>(database, connections);
    return std::make_unique<SqliteStore>(database);
}
