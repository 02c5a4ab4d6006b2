/*
 * Builds the machine half of the hardware record from an ovSystemSources, through which every
 * file, directory and query here is read. probeSystem first identifies the card behind the
 * renderer and settles the PCI ids, then looks that pair up in the PCI id list. It next fills
 * driver data for the vendor found, and finally the processor, memory and operating-system fields.
 * A missing or unparsable source leaves its field empty or at its default instead of stopping the
 * probe.
 */
#include "engine/ov_hardware_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>

namespace Orvane_nsp {

namespace {

constexpr int pciVendorNvidia = 0x10de;
constexpr int pciVendorAmd = 0x1002;

std::string trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    // The length runs from the first to the last non-blank inclusive: in "  ab " first is 2 and
    // last is 3, so substr(2, 2) gives "ab".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

int countCardsDrivenBy(const std::vector<platform::DrmCard>& cards, std::initializer_list<const char*> drivers)
{
    return int(std::count_if(cards.begin(), cards.end(), [&](const platform::DrmCard& card) {
        // A card counts when its kernel driver equals any of the given names exactly.
        return std::any_of(drivers.begin(), drivers.end(), [&](const char* name) { return card.driver == name; });
    }));
}

// The system's PCI id list: "vvvv  Vendor" lines, then "\tdddd  Device" lines
// for that vendor. The index is the device entry's place in the whole list.
void lookUpAdapter(ovSystemSources& sources, ovHardwareAnswers& answers)
{
    // Without both ids there is nothing to match, and the adapter fields are left as they are.
    if (answers.vendorId < 0 || answers.deviceId < 0)
        return;
    std::optional<std::string> list;
    for (const char* path : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"})
        if ((list = sources.readText(path)))
            break;
    if (!list)
        return;
    char vendorKey[8], deviceKey[8];
    // Ids are written as four lower-case hex digits, the form the list uses: 0x10de becomes
    // "10de".
    std::snprintf(vendorKey, sizeof vendorKey, "%04x", unsigned(answers.vendorId));
    std::snprintf(deviceKey, sizeof deviceKey, "%04x", unsigned(answers.deviceId));
    std::istringstream lines(*list);
    std::string line;
    bool inVendor = false;
    int deviceIndex = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] != '\t') {
            if (line.compare(0, 2, "C ") == 0) // device classes follow the vendors
                break;
            // The key must be followed by a space, so it matches only a whole vendor id and not
            // the start of a longer token.
            inVendor = line.compare(0, 4, vendorKey) == 0 && line.size() > 4 && line[4] == ' ';
            continue;
        }
        // Lines with two leading tabs are subsystem entries under a device; they are neither
        // matched nor counted.
        if (line.size() > 1 && line[1] == '\t')
            continue; // subsystems
        if (inVendor && line.compare(1, 4, deviceKey) == 0 && line.size() > 5 && line[5] == ' ') {
            answers.adapterIndex = deviceIndex;
            answers.adapterName = trim(line.substr(5));
            return;
        }
        // Every device line before the match counts, whatever its vendor, which makes the index a
        // place in the whole list.
        ++deviceIndex;
    }
}

// "NVRM version: NVIDIA UNIX x86_64 Kernel Module  535.104.05  Sat Aug 19 01:15:15 UTC 2023"
void readNvidiaVersionFile(ovSystemSources& sources, std::string& version, std::string& date)
{
    auto text = sources.readText("/proc/driver/nvidia/version");
    if (!text)
        return;
    // Only the first line is searched.
    std::string first = text->substr(0, text->find('\n'));
    static const std::regex versionPattern(R"(Module\b.*?\s(\d+\.\d+(?:\.\d+)*)(?:\s|$))");
    static const std::regex datePattern(R"(([A-Z][a-z]{2} +[A-Z][a-z]{2} +\d{1,2} +\d{2}:\d{2}:\d{2} +\S+ +\d{4})\s*$)");
    std::smatch match;
    if (std::regex_search(first, match, versionPattern))
        version = match[1];
    if (std::regex_search(first, match, datePattern))
        date = match[1];
}

int countNvidiaGpusInProc(ovSystemSources& sources)
{
    return int(sources.listDirectory("/proc/driver/nvidia/gpus").size());
}

// The value of the first "key : value" line whose key is exactly `key`.
std::string cpuinfoValue(const std::string& cpuinfo, const std::string& key)
{
    std::istringstream lines(cpuinfo);
    std::string line;
    while (std::getline(lines, line)) {
        size_t colon = line.find(':');
        // The key is compared after trimming, so "model name\t: X" matches "model name". Only the
        // first colon splits, so a value may itself contain colons.
        if (colon != std::string::npos && trim(line.substr(0, colon)) == key)
            return trim(line.substr(colon + 1));
    }
    return {};
}

std::string readCpuName(const std::string& cpuinfo)
{
    // The keys are tried in this order, and the first non-empty value is taken.
    for (const char* key : {"model name", "Hardware", "cpu model", "cpu"}) {
        std::string name = cpuinfoValue(cpuinfo, key);
        if (!name.empty())
            return name;
    }
    return {};
}

// The nominal clock where cpufreq tells it (in kHz), else the clock the
// kernel last saw.
int readCpuMHz(ovSystemSources& sources, const std::string& cpuinfo)
{
    // base_frequency is tried before cpuinfo_max_freq. Both are in kHz, so 3600000 gives 3600 MHz.
    // A file that is not positive, or that gives more than a million MHz, is skipped.
    for (const char* file : {"base_frequency", "cpuinfo_max_freq"}) {
        if (auto text = sources.readText(std::string("/sys/devices/system/cpu/cpu0/cpufreq/") + file)) {
            long kHz = std::strtol(text->c_str(), nullptr, 10);
            if (kHz > 0 && kHz / 1000 <= 1000000)
                return int(kHz / 1000);
        }
    }
    // Fallback: cpuinfo's "cpu MHz", rounded, so 2894.562 gives 2895; a missing or out-of-range
    // value gives 0.
    std::string mhz = cpuinfoValue(cpuinfo, "cpu MHz");
    double value = std::strtod(mhz.c_str(), nullptr);
    if (value > 0 && value < 1e6)
        return int(std::lround(value));
    return 0;
}

// PRETTY_NAME="Debian GNU/Linux 12 (bookworm)", quoted or not, with shell escapes.
std::string osReleasePrettyName(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trim(line);
        if (line.compare(0, 12, "PRETTY_NAME=") != 0)
            continue;
        std::string value = line.substr(12);
        // Quotes are removed only when both ends carry the same kind; a lone or mixed quote is
        // kept.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        std::string plain;
        for (size_t i = 0; i < value.size(); ++i) {
            // A backslash keeps the next character instead: a\"b becomes a"b. A trailing backslash
            // stays as it is.
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            plain += value[i];
        }
        return trim(plain);
    }
    return {};
}

std::string readOsName(ovSystemSources& sources)
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        if (auto text = sources.readText(path)) {
            std::string name = osReleasePrettyName(*text);
            if (!name.empty())
                return name;
        }
    }
    // Without a usable os-release file, the kernel name is the answer.
    return sources.kernelName();
}

} // namespace

void probeSystem(ovHardwareAnswers& answers, ovSystemSources& sources)
{
    // The card list is kept, because the AMD branch counts GPUs from it further down.
    const std::vector<platform::DrmCard> cards = sources.drmCards();
    platform::RendererHint renderer;
    // The context's ids are passed as a hint only when the context reported them; the OpenGL
    // vendor and renderer strings are always passed.
    if (answers.contextIdsKnown) {
        renderer.pciVendorId = answers.contextVendorId;
        renderer.pciDeviceId = answers.contextDeviceId;
    }
    renderer.glVendor = answers.glVendor;
    renderer.glRenderer = answers.glRenderer;
    answers.gpu = platform::identifyGpu(cards, renderer);
    // This may be null when no card was identified; each use below checks it.
    const platform::DrmCard* card = answers.gpu.card();
    // The ids a context tells are the description's, even "no PCI device"
    // (software rendering on a machine with a graphics card).
    if (answers.contextIdsKnown) {
        // A -1 taken from the context also skips the adapter lookup and both vendor branches
        // below.
        answers.vendorId = answers.contextVendorId;
        answers.deviceId = answers.contextDeviceId;
    } else {
        answers.vendorId = card ? card->pciVendorId : -1;
        answers.deviceId = card ? card->pciDeviceId : -1;
    }
    // The driver module comes from the identified card even when the ids came from the context.
    answers.driverModule = card ? card->driver : std::string();
    lookUpAdapter(sources, answers);

    // The display string, the drivers flag and the driver version all come from OpenGL: an empty
    // renderer string means no drivers.
    answers.displayDeviceString = answers.glRenderer;
    answers.driversInstalled = !answers.glRenderer.empty();
    answers.driversVersion = answers.glVersion;

    if (answers.vendorId == pciVendorNvidia) {
        std::string procVersion, procDate;
        readNvidiaVersionFile(sources, procVersion, procDate);
        // NVML is asked first. The /proc values fill only what NVML left empty or zero, and the
        // date always comes from /proc.
        if (auto nvml = sources.queryNvml()) {
            answers.nvidiaDriversVersion = nvml->driverVersion;
            answers.nvidiaGpuCount = nvml->gpuCount;
        }
        if (answers.nvidiaDriversVersion.empty())
            answers.nvidiaDriversVersion = procVersion;
        if (answers.nvidiaGpuCount == 0)
            answers.nvidiaGpuCount = countNvidiaGpusInProc(sources);
        answers.driversDate = procDate;
    } else if (answers.vendorId == pciVendorAmd) {
        answers.amdCatalystVersion.assign(1, '0'); // no Catalyst on Linux
        answers.amdCatalystRelease = answers.glVersion;
        // Every DRM card driven by amdgpu or radeon counts, not only the renderer's.
        answers.amdGpuCount = countCardsDrivenBy(cards, {"amdgpu", "radeon"});
    }

    // When cpuinfo is missing the text is empty, so the name is empty and the speed comes from
    // cpufreq alone, else 0.
    const std::string cpuinfo = sources.readText("/proc/cpuinfo").value_or(std::string());
    answers.cpuName = readCpuName(cpuinfo);
    answers.cpuSpeedMHz = readCpuMHz(sources, cpuinfo);
    answers.physicalMemory = sources.physicalMemoryBytes();
    answers.osName = readOsName(sources);
}

} // namespace Orvane_nsp
