#pragma once
#include <string>
#include <string_view>

namespace thermal {

// UTF-8 text as the value of a double-quoted XML attribute in a Windows-1252
// file: & < > " and the line-breaking characters as references, characters
// Windows-1252 has as their single byte, every other character as a numeric
// character reference. Characters XML cannot hold at all (other control
// characters) and malformed UTF-8 become U+FFFD. The result is at most
// `limit` bytes, cut between characters, never inside a reference.
std::string windows1252AttributeText(std::string_view utf8, size_t limit);

} // namespace thermal
