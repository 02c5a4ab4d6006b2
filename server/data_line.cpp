/*
 * Parses the pipe-separated data line a client sends into a Submission, refusing with a reason at
 * the first bad value. The line is split on "|" into exactly 22 fields: a literal 0, eleven
 * integers checked against integerRules, six filtered texts, an adapter address, two tool ids and
 * a start_end temperature pair. Each rule holds a pointer to a Submission member, so one loop per
 * table writes the parsed values straight into the run.
 */
#include "server/data_line.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

namespace {

struct IntegerRule {
    const char* what;
    int64_t min;
    int64_t max;
    int64_t Submission::*field;
};

// The ranges are what a real machine and a real run can give; the unknown
// PCI ids are -1 (and a software renderer reports 0xffffffff, which the client
// sends as -1).
constexpr int64_t int32Max = 2147483647;
// The order must match fields 1 to 11 of the line, since parseDataLine reads rule i from field 1 +
// i.
const std::array<IntegerRule, 11> integerRules = {{
    {"score", 0, int32Max, &Submission::score},
    {"run seconds", 0, int32Max / 1000, &Submission::runSeconds},
    {"time-based flag", 0, 1, &Submission::timeBased},
    {"width", 1, 65535, &Submission::width},
    {"height", 1, 65535, &Submission::height},
    {"multisample count", 0, 64, &Submission::msaa},
    {"full-screen flag", 0, 1, &Submission::fullscreen},
    {"vendor id", -1, 65535, &Submission::vendorId},
    {"device id", -1, 65535, &Submission::deviceId},
    {"processor clock", 0, 1000000, &Submission::cpuMhz},
    {"active GPUs", 0, 64, &Submission::activeGpus},
}};

struct TextRule {
    const char* what;
    size_t maxLength; // characters of the client's entry before its filter
    std::string Submission::*field;
};

// Fields 13 to 18, then 20 and 21, in the line's order.
const std::array<TextRule, 6> machineTexts = {{
    {"e-mail", 126, &Submission::email},
    {"name", 63, &Submission::name},
    {"processor", 127, &Submission::cpu},
    {"operating system", 127, &Submission::os},
    {"renderer", 127, &Submission::renderer},
    {"drivers", 127, &Submission::drivers},
}};
// Read from fields 19 and 20, after the adapter address in field 18.
const std::array<TextRule, 2> toolIds = {{
    {"GPU-Z id", 126, &Submission::gpuzId},
    {"CPU-Z id", 126, &Submission::cpuzId},
}};

std::optional<int64_t> parseInteger(std::string_view text)
{
    // Optional minus, then 1 to 10 digits: no plus, no blanks, no leading
    // zeros beyond a lone 0.
    std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    // At most 10 digits keeps any accepted text far inside int64, so from_chars cannot overflow;
    // the rules then narrow the range.
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    if (digits.size() > 1 && digits.front() == '0')
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    int64_t value = 0;
    // from_chars reads the minus too; the end check refuses anything it stopped short of.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // "-0" gets past the digit checks as a lone 0 and parses as 0, so it is refused here to keep
    // one spelling of zero.
    if (text == "-0")
        return std::nullopt;
    return value;
}

bool keptByFilter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' || c == '/' ||
           c == '.' || c == '-';
}

// The client's filtered text back to what the user typed, as far as the
// filter let it through. An empty field is a text the filter emptied (every
// character of it dropped, such as a name in another script): "NULL" stands
// only for an entry left empty.
std::optional<std::string> parseText(std::string_view raw, size_t maxLength)
{
    if (raw == "NULL")
        return std::string();
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            // Only the blank's escape is accepted: any other % sequence, or a % with fewer than
            // two characters after it, refuses the field.
            if (raw.substr(i, 3) != "%20")
                return std::nullopt;
            text += ' ';
            i += 2;
        } else if (keptByFilter(c)) {
            text += c;
        } else {
            return std::nullopt;
        }
        // The limit is checked after each decoded character, so "%20" counts as one character.
        if (text.size() > maxLength)
            return std::nullopt;
    }
    return text;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// One to eight bytes as hexadecimal pairs joined by "-".
bool validAdapterAddress(std::string_view text)
{
    // The length must be 3n-1 for n from 1 to 8 (2, 5, up to 23): "0A-1B" has 5 characters, hex at
    // positions 0, 1, 3 and 4 and a dash at 2.
    if (text.size() < 2 || text.size() > 8 * 3 - 1 || (text.size() + 1) % 3 != 0)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool separator = i % 3 == 2;
        if (separator ? text[i] != '-' : !isHexDigit(text[i]))
            return false;
    }
    return true;
}

std::optional<int64_t> parseTemperature(std::string_view text)
{
    auto value = parseInteger(text);
    // Whole degrees from -273 to 999; anything else refuses the pair.
    if (!value || *value < -273 || *value > 999)
        return std::nullopt;
    return value;
}

DataLineError refuse(std::string reason)
{
    return DataLineError{std::move(reason)};
}

} // namespace

DataLineResult parseDataLine(std::string_view line)
{
    if (line.empty())
        return refuse("no data line");
    if (line.size() > maxDataLineLength)
        return refuse("data line longer than " + std::to_string(maxDataLineLength) + " characters");

    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        size_t bar = line.find('|', start);
        // Empty fields are kept: "a||b" gives three fields and a trailing bar an empty last one,
        // so the count check catches stray bars.
        fields.push_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    if (fields.size() != 22)
        return refuse("expected 22 values, got " + std::to_string(fields.size()));

    // An exact comparison, so "00" or "-0" is refused too.
    if (fields[0] != "0")
        return refuse("the first value must be 0");

    Submission run;
    for (size_t i = 0; i < integerRules.size(); ++i) {
        const IntegerRule& rule = integerRules[i];
        auto value = parseInteger(fields[1 + i]);
        if (!value || *value < rule.min || *value > rule.max)
            return refuse(std::string(rule.what) + " is not an integer from " + std::to_string(rule.min) + " to " +
                          std::to_string(rule.max));
        run.*rule.field = *value;
    }
    for (size_t i = 0; i < machineTexts.size(); ++i) {
        const TextRule& rule = machineTexts[i];
        // The six machine texts are fields 12 to 17.
        auto text = parseText(fields[12 + i], rule.maxLength);
        if (!text)
            return refuse(std::string(rule.what) + " is not a filtered text of at most " +
                          std::to_string(rule.maxLength) + " characters");
        run.*rule.field = std::move(*text);
    }
    if (!validAdapterAddress(fields[18]))
        return refuse("adapter address is not hexadecimal pairs joined by -");
    // Kept as sent, letter case included.
    run.adapterAddress = std::string(fields[18]);
    for (size_t i = 0; i < toolIds.size(); ++i) {
        const TextRule& rule = toolIds[i];
        auto text = parseText(fields[19 + i], rule.maxLength);
        if (!text)
            return refuse(std::string(rule.what) + " is not a filtered text of at most " +
                          std::to_string(rule.maxLength) + " characters");
        run.*rule.field = std::move(*text);
    }
    std::string_view temperatures = fields[21];
    // Only the first underscore splits: "20_30_40" leaves "30_40" as the end, which parseInteger
    // refuses.
    size_t underscore = temperatures.find('_');
    auto startTemperature =
        underscore == std::string_view::npos ? std::nullopt : parseTemperature(temperatures.substr(0, underscore));
    auto endTemperature =
        underscore == std::string_view::npos ? std::nullopt : parseTemperature(temperatures.substr(underscore + 1));
    if (!startTemperature || !endTemperature)
        return refuse("temperatures are not two whole degrees joined by _");
    run.startTemperature = *startTemperature;
    run.endTemperature = *endTemperature;
    return run;
}
