#pragma once
#include <chrono>
#include <optional>
#include <string>

namespace testsupport {

// The text a program holds on the X CLIPBOARD selection, asked for as a paste
// would ask (UTF8_STRING), waiting at most `limit` for the owner's answer.
// Nothing when the display cannot be opened, nobody owns the selection, or the
// owner does not answer in time.
std::optional<std::string> clipboardText(const std::string& display,
                                         std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

} // namespace testsupport
