/*
 * Reads a graphics card's temperature and driver readings from kernel sysfs files. The constructor
 * looks up each optional reading file once and keeps its path, with "" meaning none. readOthers
 * then reads the files on every call, converts their units, skips negative values, and lets
 * readNumber drop a path whose file has gone. chooseCardTemperatureFile ranks the tempN_input
 * files by label, then directory position, then number. celsiusOfMillidegrees turns a file's text
 * into degrees.
 */
#include "thermal/hwmon_sensor.h"

#include "platform/sysfs.h"

#include <algorithm>
#include <array>
#include <chrono>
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
    // Using "<=" rejects "temp_input", which has no digits between prefix and suffix.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    int number = -1;
    auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Rejects partial parses such as "temp1a_input" and negative numbers such as "temp-1_input".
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
    // Ranks are 0 for edge, 1 for junction and 2 for pkg. Unlabelled or other labels get 3.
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
    // Only a trailing newline may follow the number. "45500\n" gives 45.5, while "45.5" stops at
    // '.' and gives 0. "-5000" parses to -5.
    if (error != std::errc() || (last != end && *last != '\n'))
        return 0.0f;
    return float(double(millidegrees) / 1000.0);
}

namespace {

// The first of `names` in the first of `directories` that has it; "".
std::string firstFile(const std::vector<std::string>& directories, std::initializer_list<const char*> names)
{
    // Names form the outer loop, so an earlier name wins over an earlier directory: power1_average
    // in the second directory beats power1_input in the first. A file counts as present when it is
    // readable.
    for (const char* name : names)
        for (const std::string& directory : directories) {
            const std::string path = directory + "/" + name;
            if (platform::readSmallFile(path, 64))
                return path;
        }
    return {};
}

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

HwmonSensor::HwmonSensor(std::string temperatureFile, const platform::DrmCard& card, Clock clock)
    : file_(std::move(temperatureFile)), clock_(clock ? std::move(clock) : Clock(steadySeconds))
{
    const std::vector<std::string>& hwmon = card.hwmonDirectories;
    power_ = firstFile(hwmon, {"power1_average", "power1_input"});
    // The energy counter is used only when there is no power file, so power_w has one source.
    if (power_.empty())
        energy_ = firstFile(hwmon, {"energy1_input"});
    gpuClockHz_ = firstFile(hwmon, {"freq1_input"});
    memClockHz_ = firstFile(hwmon, {"freq2_input"});
    fanRpm_ = firstFile(hwmon, {"fan1_input"});
    busyPercent_ = firstFile({card.devicePath}, {"gpu_busy_percent"});
    if (gpuClockHz_.empty()) {
        // Drops the last path component of devicePath.
        const std::string cardDirectory = card.devicePath.substr(0, card.devicePath.rfind('/'));
        gpuClockMHz_ = firstFile({cardDirectory}, {"gt_cur_freq_mhz"});
        if (gpuClockMHz_.empty())
            gpuClockMHz_ = firstFile({card.devicePath + "/tile0/gt0/freq0"}, {"act_freq", "cur_freq"});
    }
}

std::optional<long long> HwmonSensor::readNumber(std::string& path)
{
    if (path.empty())
        return std::nullopt;
    const auto value = platform::readSmallInteger(path);
    // The path is cleared only when the file itself is unreadable. A file that merely holds no
    // integer is tried again next time.
    if (!value && !platform::readSmallFile(path, 64))
        path.clear(); // gone: the card or its driver went away
    return value;
}

void HwmonSensor::readOthers(GpuReadings& readings)
{
    const auto nonNegative = [](std::optional<long long> value) { return value && *value >= 0 ? value : std::nullopt; };
    if (const auto microwatts = nonNegative(readNumber(power_)))
        readings.power_w = float(double(*microwatts) / 1e6);
    if (const auto microjoules = nonNegative(readNumber(energy_))) {
        const double now = clock_();
        // The first reading only sets the base. A counter that went down or a clock that did not
        // advance gives no power. For example, 1,000,000 µJ then 3,000,000 µJ two seconds apart
        // gives 2e6 / 1e6 / 2 = 1 W.
        if (lastEnergy_ && now > lastEnergy_->second && *microjoules >= lastEnergy_->first)
            readings.power_w = float(double(*microjoules - lastEnergy_->first) / 1e6 / (now - lastEnergy_->second));
        // The base is stored even after a reset, so the next reading measures from the new value.
        lastEnergy_ = std::make_pair(*microjoules, now);
    }
    if (const auto hz = nonNegative(readNumber(gpuClockHz_)))
        readings.gpu_clock_mhz = uint32_t(*hz / 1000000);
    // gpuClockMHz_ is looked up only when gpuClockHz_ is empty, so at most one of the two sets the
    // clock.
    if (const auto mhz = nonNegative(readNumber(gpuClockMHz_)))
        readings.gpu_clock_mhz = uint32_t(*mhz);
    if (const auto hz = nonNegative(readNumber(memClockHz_)))
        readings.mem_clock_mhz = uint32_t(*hz / 1000000);
    if (const auto rpm = nonNegative(readNumber(fanRpm_)))
        readings.fan_rpm = uint32_t(*rpm);
    // Values above 100 are ignored.
    if (const auto percent = nonNegative(readNumber(busyPercent_)); percent && *percent <= 100)
        readings.gpu_load_pct = uint32_t(*percent);
}

float HwmonSensor::readCelsius()
{
    auto text = platform::readSmallFile(file_, 64);
    // An unreadable or "" file gives 0, which consumers take as no reading.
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
            // The rank is filled in next; 0 only holds the place.
            Candidate candidate{0, directory, *number, path + "/" + name};
            candidate.rank = labelRank(path, *number);
            const auto key = [](const Candidate& c) { return std::tie(c.rank, c.directory, c.number); };
            // Tuples compare in order: lower rank first, then earlier directory, then lower
            // number. The strict < keeps the first of equal keys. On amdgpu, temp1 "edge" (rank 0)
            // beats temp2 "junction" (rank 1). On xe, temp2 "pkg" (rank 2) beats temp3 "vram"
            // (rank 3).
            if (!best || key(candidate) < key(*best))
                best = std::move(candidate);
        }
    }
    return best ? best->file : std::string();
}

} // namespace thermal
