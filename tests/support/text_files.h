#pragma once
#include <cstddef>
#include <set>
#include <string>

namespace testsupport {

// The names of the entries in `dir` (no paths), sorted.
std::set<std::string> filesIn(const std::string& dir);

// Writes `text` to `path` as it is, replacing what was there.
void writeFile(const std::string& path, const std::string& text);

// How often `piece` occurs in `text`, counting from after each find (so
// "aa" occurs twice in "aaaa").
size_t occurrences(const std::string& text, const std::string& piece);

// The text after `key` on the first line that has it, without trailing
// blanks (a "Name: value" line of glxinfo, lscpu or os-release); empty when
// no line has it.
std::string valueAfter(const std::string& text, const std::string& key);

} // namespace testsupport
