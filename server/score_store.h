#pragma once
#include "server/submission.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Which submissions a score list shows: an optional resolution and run
// length, and one page of them, best score first.
struct ScoreQuery {
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    std::optional<int64_t> runSeconds;
    int64_t offset = 0;
    int64_t limit = 50;
};

// Where submissions are kept. Every implementation is safe to call from many
// request threads at once, and an add that returned has been committed.
class ScoreStore {
public:
    virtual ~ScoreStore() = default;
    // Stores one submission under the id the caller chose; false when that id
    // is taken (the caller draws another), throws on a failed store.
    virtual bool add(const StoredSubmission& submission) = 0;
    virtual std::optional<StoredSubmission> find(const std::string& id) = 0;
    virtual std::vector<StoredSubmission> list(const ScoreQuery& query) = 0;
    virtual int64_t count(const ScoreQuery& query) = 0;
    // Blanks the client address of every submission received before that
    // time (Unix seconds); the number of submissions changed.
    virtual int64_t forgetAddressesBefore(int64_t receivedBefore) = 0;
};

// The schema version both stores create and check: a database written by
// another version is refused rather than misread.
inline constexpr int scoreSchemaVersion = 1;
