/*
 * Test helpers for text and directories: listing entry names, writing a file whole, counting
 * matches and reading the value on a keyed line.
 */
#include "tests/support/text_files.h"

#include <filesystem>
#include <fstream>

namespace testsupport {

std::set<std::string> filesIn(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

size_t occurrences(const std::string& text, const std::string& piece)
{
    // An empty piece would be found again at the same spot forever, since the search moves on by
    // the piece's size.
    if (piece.empty())
        return 0;
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

std::string valueAfter(const std::string& text, const std::string& key)
{
    size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    at += key.size();
    // On a last line without '\n', find gives npos and substr stops at the text's end: "ID=x" with
    // key "ID=" gives "x".
    std::string value = text.substr(at, text.find('\n', at) - at);
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    return value;
}

} // namespace testsupport
