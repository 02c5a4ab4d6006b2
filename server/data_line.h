#pragma once
#include "server/submission.h"

#include <string>
#include <string_view>
#include <variant>

// The outcome of reading a data line: the submission, or a short reason that
// the server sends back with its 400 answer.
struct DataLineError {
    std::string reason;
};
using DataLineResult = std::variant<Submission, DataLineError>;

// The longest data line the client ever sends.
inline constexpr size_t maxDataLineLength = 1023;

// Reads the client's 22-value data line exactly as the client writes it: "|"
// between the values, eleven integers each in its range after the leading 0,
// texts of letters, digits, "@ / . -" and "%20" for a blank ("NULL" when
// empty), the adapter address as hexadecimal pairs joined by "-", and the
// temperatures as "N_N". Anything else is refused, so that nothing the client
// could not have sent is ever stored.
DataLineResult parseDataLine(std::string_view line);
