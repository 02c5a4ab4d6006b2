#include "thermal/hwmon_sensor.h"

#include "platform/sysfs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>
#include <tuple>

namespace thermal {

namespace {

// The labels that name a whole-card temperature, most wanted first: the
// die's edge is what a card has always reported, the hottest spot comes next,
// and "pkg" is Intel's package. Memory and other spots never stand for the card.
constexpr std::array<std::string_view, 3> cardTemperatureLabels{"edge", "junction", "pkg"};

// "temp12_input" → 12; none for any other name.
std::optional<int> temperatureInputNumber(std::string_view name)
{
    constexpr std::string_view prefix = "temp";
    constexpr std::string_view suffix = "_input";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    int number = -1;
    auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || last != digits.data() + digits.size() || number < 0)
        return std::nullopt;
    return number;
}

// "edge\n" → "edge"; a label is matched without its line end, blanks or case.
std::string normalisedLabel(const std::string& text)
{
    std::string label;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            label += char(std::tolower(static_cast<unsigned char>(c)));
    return label;
}

// The place of a label in cardTemperatureLabels; past the end for any other.
size_t labelRank(const std::string& directory, int number)
{
    const auto text = platform::readSmallFile(directory + "/temp" + std::to_string(number) + "_label", 64);
    if (!text)
        return cardTemperatureLabels.size();
    const std::string label = normalisedLabel(*text);
    return size_t(std::find(cardTemperatureLabels.begin(), cardTemperatureLabels.end(), label) -
                  cardTemperatureLabels.begin());
}

} // namespace

float celsiusOfMillidegrees(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    long millidegrees = 0;
    auto [last, error] = std::from_chars(begin, end, millidegrees);
    if (error != std::errc() || (last != end && *last != '\n'))
        return 0.0f;
    return float(double(millidegrees) / 1000.0);
}

float HwmonSensor::readCelsius()
{
    auto text = platform::readSmallFile(file_, 64);
    return text ? celsiusOfMillidegrees(*text) : 0.0f;
}

std::string chooseCardTemperatureFile(const std::vector<std::string>& hwmonDirectories)
{
    struct Candidate {
        size_t rank;      // of its label
        size_t directory; // position in hwmonDirectories
        int number;       // N of tempN_input
        std::string file;
    };
    std::optional<Candidate> best;
    for (size_t directory = 0; directory < hwmonDirectories.size(); ++directory) {
        const std::string& path = hwmonDirectories[directory];
        for (const std::string& name : platform::listDirectory(path)) {
            const std::optional<int> number = temperatureInputNumber(name);
            if (!number)
                continue;
            Candidate candidate{0, directory, *number, path + "/" + name};
            candidate.rank = labelRank(path, *number);
            const auto key = [](const Candidate& c) { return std::tie(c.rank, c.directory, c.number); };
            if (!best || key(candidate) < key(*best))
                best = std::move(candidate);
        }
    }
    return best ? best->file : std::string();
}

} // namespace thermal
