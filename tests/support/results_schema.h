#pragma once
#include <string>

namespace testsupport {

// Checks a written results record against the schema kept in the repository,
// with Debian's python3-jsonschema. Empty when it is valid; otherwise what the
// validator said (or that it could not be run).
std::string resultsSchemaProblems(const std::string& recordPath);

} // namespace testsupport
