/*
 * Runs the sanitizer canary as a child for each fault this tree's sanitizer can catch. Each run
 * must end with status 86 and a report that names the canary's source. A run without a fault must
 * end cleanly, and separate cases check how sanitizerReport picks the report out of a child's
 * error output.
 */
#include "tests/support/child_process.h"
#include "tests/support/sanitizer_reports.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::ChildOptions;
using testsupport::ChildResult;

// Runs the canary without the failure a report in a child adds to the test:
// the cases below look at the report themselves.
ChildResult runCanary(const std::string& fault)
{
    ChildOptions options;
    options.arguments = {fault};
    options.timeLimit = std::chrono::seconds(30);
    ChildResult result;
    // EXPECT_NONFATAL_FAILURE needs exactly one nonfatal failure whose text contains "sanitizer
    // report", so a child that reports nothing also fails here.
    EXPECT_NONFATAL_FAILURE(result = testsupport::runChild(SANITIZER_CANARY, options), "sanitizer report");
    return result;
}

std::vector<const char*> faultsOfThisTree()
{
    // A thread-sanitized tree can only be shown the race; every other sanitized tree gets the
    // leak, the overflow and the signed overflow.
    if (std::string(TUFTRUN_SANITIZE) == "thread")
        return {"race"};
    return {"leak", "overflow", "signed-overflow"};
}

TEST(SanitizerReports, AFaultInOurOwnCodeIsReportedAndFailsTheChildAndTheTest)
{
    for (const char* fault : faultsOfThisTree()) {
        SCOPED_TRACE(fault);
        ChildResult result = runCanary(fault);
        EXPECT_FALSE(result.timedOut);
        // The canary itself only ever returns 0 or 2, so 86 can come only from the sanitizers
        // ending it.
        EXPECT_EQ(result.exitStatus, 86) << result.err;
        EXPECT_NE(testsupport::sanitizerReport(result.err).find("sanitizer_canary.cpp"), std::string::npos)
            << result.err;
    }
}

TEST(SanitizerReports, AFaultFreeChildPassesUntouched)
{
    ChildOptions options;
    options.arguments = {"clean"};
    // No EXPECT_NONFATAL_FAILURE here: a child without a report adds no failure, and wrapping it
    // would fail the test.
    ChildResult result = testsupport::runChild(SANITIZER_CANARY, options);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(testsupport::sanitizerReport(result.err), "");
}

TEST(SanitizerReports, TheReportIsFoundFromItsFirstLineOn)
{
    const std::string output = "Tuftrun: a line of its own\n"
                               "==123==ERROR: LeakSanitizer: detected memory leaks\n"
                               "    #0 0x1 in operator new\n";
    // Output before the report's first line is dropped. A line of the form "file:line:col: runtime
    // error:" also starts a report, and any other text that merely contains "error:" gives an
    // empty result.
    EXPECT_EQ(testsupport::sanitizerReport(output),
              "==123==ERROR: LeakSanitizer: detected memory leaks\n    #0 0x1 in operator new\n");
    EXPECT_EQ(testsupport::sanitizerReport("x.cpp:12:5: runtime error: signed integer overflow"),
              "x.cpp:12:5: runtime error: signed integer overflow");
    EXPECT_EQ(testsupport::sanitizerReport("an error: nothing a sanitizer wrote\n"), "");
}

} // namespace
