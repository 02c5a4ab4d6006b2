/*
 * Finds the earliest sanitizer report in a child's output and fails the current test with it.
 */
#include "tests/support/sanitizer_reports.h"

#include <gtest/gtest.h>

#include <array>

namespace testsupport {

std::string sanitizerReport(std::string_view output)
{
    // The lines each sanitizer opens a report with.
    static constexpr std::array<std::string_view, 5> openings{
        "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
        "ThreadSanitizer: reported", "runtime error: "};
    size_t first = std::string_view::npos;
    for (auto opening : openings)
        first = std::min(first, output.find(opening));
    if (first == std::string_view::npos)
        return {};
    // Backs up to the start of that line so a prefix stays; e.g. "x\n==7==ERROR: AddressSanitizer
    // ..." returns from "==7==" to the end of the output.
    const size_t lineStart = output.rfind('\n', first);
    return std::string(output.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1));
}

void expectNoSanitizerReport(std::string_view output, std::string_view child)
{
    const std::string report = sanitizerReport(output);
    if (!report.empty())
        ADD_FAILURE() << child << " wrote a sanitizer report:\n" << report;
}

} // namespace testsupport
