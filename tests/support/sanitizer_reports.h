#pragma once
#include <string>
#include <string_view>

namespace testsupport {

// The first sanitizer report (AddressSanitizer, LeakSanitizer,
// UndefinedBehaviorSanitizer, ThreadSanitizer) in a child's output, from its
// first line on; empty when there is none.
std::string sanitizerReport(std::string_view output);

// Fails the running test when a child's output holds a sanitizer report: in a
// sanitized tree a child's report fails the test that started the child, even
// where the test looks only at the child's exit status or not at all.
void expectNoSanitizerReport(std::string_view output, std::string_view child);

} // namespace testsupport
