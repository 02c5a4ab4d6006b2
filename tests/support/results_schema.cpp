/*
 * Runs Python's jsonschema module on a results record against the repository's schema and turns
 * the outcome into a message that is empty on success.
 */
#include "tests/support/results_schema.h"

#include "tests/support/child_process.h"

#include <chrono>

namespace testsupport {

std::string resultsSchemaProblems(const std::string& recordPath)
{
    // Debian's interpreter by its full path: a python earlier on PATH may
    // lack the module.
    ChildOptions options;
    options.arguments = {"-m", "jsonschema", "-i", recordPath,
                         std::string(TUFTRUN_SOURCE_DIR) + "/scores/tuftrun-results-1.schema.json"};
    // Thirty seconds bounds a validator that hangs.
    options.timeLimit = std::chrono::milliseconds(30000);
    const ChildResult result = runChild("/usr/bin/python3", options);
    if (result.exitStatus == 0)
        return {};
    // A missing module is reported as a setup problem instead of the interpreter's traceback.
    if (result.err.find("No module named jsonschema") != std::string::npos)
        return "python3-jsonschema is not installed (Debian package python3-jsonschema)";
    // Otherwise the message carries the exit status, a timeout note when the limit was hit, and
    // standard output followed by standard error.
    return "exit " + std::to_string(result.exitStatus) + (result.timedOut ? " (timed out)" : "") + ": " +
           result.out + result.err;
}

} // namespace testsupport
