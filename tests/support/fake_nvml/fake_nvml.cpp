// A stand-in for the NVIDIA management library, built as libnvidia-ml.so.1 in
// a directory of its own, with the entry points the program uses. What it
// answers comes from the environment at each call, so one test can change it
// between readings:
//   FAKE_NVML_INIT_FAILS   set: the library does not start
//   FAKE_NVML_GPUS         the devices' PCI bus ids, comma-separated;
//                          unset: one device, "00000000:01:00.0"
//   FAKE_NVML_DRIVER       the driver version; unset: "535.104.05"
// and per value, for every device (FAKE_NVML_X) or device i alone
// (FAKE_NVML_X_i, which wins):
//   TEMPERATURE (degrees), POWER (milliwatts), GRAPHICS_CLOCK and
//   MEMORY_CLOCK (MHz), UTILIZATION ("gpu,memory" percent), FAN (percent),
//   THROTTLE (the reasons' bit mask, decimal or 0x hex).
// A value is a number, or the error the call returns: NOT_SUPPORTED,
// GPU_IS_LOST, NO_PERMISSION. Unset: NOT_SUPPORTED.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int started = 0;

constexpr int success = 0;
constexpr int uninitialized = 1;
constexpr int invalidArgument = 2;
constexpr int notSupported = 3;
constexpr int noPermission = 4;
constexpr int notFound = 6;
constexpr int gpuIsLost = 15;

// Device handles point into this table; up to eight devices.
struct Device {
    int index;
};
Device devices[8] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}};

// "0000:01:00.0" and "00000000:01:00.0" name one device.
std::string normalisedBusId(const std::string& text)
{
    unsigned domain = 0, bus = 0, device = 0, function = 0;
    if (std::sscanf(text.c_str(), "%x:%x:%x.%x", &domain, &bus, &device, &function) != 4)
        return text;
    char out[32];
    std::snprintf(out, sizeof out, "%08x:%02x:%02x.%x", domain, bus, device, function);
    return out;
}

std::vector<std::string> busIds()
{
    const char* list = std::getenv("FAKE_NVML_GPUS");
    std::vector<std::string> ids;
    std::string text = list ? list : "00000000:01:00.0";
    size_t start = 0;
    while (start <= text.size() && ids.size() < 8) {
        const size_t comma = text.find(',', start);
        const std::string id = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!id.empty())
            ids.push_back(normalisedBusId(id));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return ids;
}

// The device a handle stands for; -1 for none of ours.
int indexOf(void* handle)
{
    for (const Device& d : devices)
        if (handle == &d)
            return d.index < int(busIds().size()) ? d.index : -1;
    return -1;
}

// The value's text for device `index`, or null.
const char* valueText(const char* name, int index)
{
    const std::string own = std::string("FAKE_NVML_") + name + "_" + std::to_string(index);
    if (const char* text = std::getenv(own.c_str()))
        return text;
    return std::getenv((std::string("FAKE_NVML_") + name).c_str());
}

// The call's result for the value, and its number when it is one.
int answer(const char* name, void* handle, unsigned long long& number)
{
    if (started == 0)
        return uninitialized;
    const int index = indexOf(handle);
    if (index < 0)
        return invalidArgument;
    const char* text = valueText(name, index);
    if (!text || std::strcmp(text, "NOT_SUPPORTED") == 0)
        return notSupported;
    if (std::strcmp(text, "GPU_IS_LOST") == 0)
        return gpuIsLost;
    if (std::strcmp(text, "NO_PERMISSION") == 0)
        return noPermission;
    number = std::strtoull(text, nullptr, 0);
    return success;
}

int unsignedAnswer(const char* name, void* handle, unsigned* out)
{
    if (!out)
        return invalidArgument;
    unsigned long long number = 0;
    const int result = answer(name, handle, number);
    if (result == success)
        *out = unsigned(number);
    return result;
}

} // namespace

#define FAKE_NVML_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_NVML_EXPORT int nvmlInit_v2()
{
    if (std::getenv("FAKE_NVML_INIT_FAILS"))
        return uninitialized;
    ++started;
    return success;
}

FAKE_NVML_EXPORT int nvmlShutdown()
{
    if (started == 0)
        return uninitialized;
    --started;
    return success;
}

FAKE_NVML_EXPORT int nvmlSystemGetDriverVersion(char* version, unsigned length)
{
    if (started == 0)
        return uninitialized;
    const char* text = std::getenv("FAKE_NVML_DRIVER");
    std::snprintf(version, length, "%s", text ? text : "535.104.05");
    return success;
}

FAKE_NVML_EXPORT int nvmlDeviceGetCount_v2(unsigned* count)
{
    if (started == 0)
        return uninitialized;
    *count = unsigned(busIds().size());
    return success;
}

FAKE_NVML_EXPORT int nvmlDeviceGetHandleByIndex_v2(unsigned index, void** device)
{
    if (started == 0)
        return uninitialized;
    if (!device || index >= busIds().size())
        return invalidArgument;
    *device = &devices[index];
    return success;
}

FAKE_NVML_EXPORT int nvmlDeviceGetHandleByPciBusId_v2(const char* busId, void** device)
{
    if (started == 0)
        return uninitialized;
    if (!busId || !device)
        return invalidArgument;
    const std::vector<std::string> ids = busIds();
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == normalisedBusId(busId)) {
            *device = &devices[i];
            return success;
        }
    return notFound;
}

// Only the core sensor (NVML_TEMPERATURE_GPU, 0) answers.
FAKE_NVML_EXPORT int nvmlDeviceGetTemperature(void* device, int sensor, unsigned* celsius)
{
    if (sensor != 0)
        return invalidArgument;
    return unsignedAnswer("TEMPERATURE", device, celsius);
}

FAKE_NVML_EXPORT int nvmlDeviceGetPowerUsage(void* device, unsigned* milliwatts)
{
    return unsignedAnswer("POWER", device, milliwatts);
}

// NVML_CLOCK_GRAPHICS 0, NVML_CLOCK_MEM 2; the SM clock is not offered.
FAKE_NVML_EXPORT int nvmlDeviceGetClockInfo(void* device, int type, unsigned* mhz)
{
    if (type == 0)
        return unsignedAnswer("GRAPHICS_CLOCK", device, mhz);
    if (type == 2)
        return unsignedAnswer("MEMORY_CLOCK", device, mhz);
    return notSupported;
}

struct Utilization {
    unsigned gpu;
    unsigned memory;
};

FAKE_NVML_EXPORT int nvmlDeviceGetUtilizationRates(void* device, Utilization* rates)
{
    if (started == 0)
        return uninitialized;
    const int index = indexOf(device);
    if (index < 0 || !rates)
        return invalidArgument;
    const char* text = valueText("UTILIZATION", index);
    if (!text || std::strcmp(text, "NOT_SUPPORTED") == 0)
        return notSupported;
    if (std::strcmp(text, "GPU_IS_LOST") == 0)
        return gpuIsLost;
    if (std::sscanf(text, "%u,%u", &rates->gpu, &rates->memory) != 2)
        return invalidArgument;
    return success;
}

FAKE_NVML_EXPORT int nvmlDeviceGetFanSpeed(void* device, unsigned* percent)
{
    return unsignedAnswer("FAN", device, percent);
}

FAKE_NVML_EXPORT int nvmlDeviceGetCurrentClocksThrottleReasons(void* device, unsigned long long* reasons)
{
    if (!reasons)
        return invalidArgument;
    return answer("THROTTLE", device, *reasons);
}

// For the tests: how many starts are not yet shut down.
FAKE_NVML_EXPORT int fakeNvmlStartedCount() { return started; }
