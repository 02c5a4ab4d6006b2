#pragma once
#include "server/score_store.h"

#include <memory>
#include <string>

// The store that --database names: PostgreSQL for a postgresql:// address,
// otherwise a SQLite file. Throws StoreError when it cannot be opened.
std::unique_ptr<ScoreStore> openStore(const std::string& database, int connections);
