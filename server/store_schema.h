#pragma once
#include "server/score_store.h"

#include <string>
#include <vector>

// The columns of a submission in the order both stores bind and read them, and
// the filter clause of a score query with its parameters, so that the two
// stores cannot drift apart.
namespace storeschema {

// "id, received_at, client_address, score, ..." in binding order.
extern const char* const columnList;
inline constexpr int columnCount = 25;

// Texts of the submission's columns in binding order (numbers as decimal).
std::vector<std::string> columnValues(const StoredSubmission& submission);
// The reverse of columnValues.
StoredSubmission fromColumnValues(const std::vector<std::string>& values);

// " WHERE ..." (or "") with placeholders made by placeholder(n) for the n-th
// parameter, 1-based, and the parameters' texts.
struct Filter {
    std::string where;
    std::vector<std::string> parameters;
};
Filter filterOf(const ScoreQuery& query, std::string (*placeholder)(int));

// Best score first; among equal scores the earlier submission first.
inline constexpr const char* ranking = " ORDER BY score DESC, received_at ASC, id ASC";

} // namespace storeschema
