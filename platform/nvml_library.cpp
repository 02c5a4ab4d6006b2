/*
 * Loads the NVIDIA management library with dlopen at run time, looks up its entry points by name
 * into an Entries table, and starts it before an NvmlLibrary is handed out; the destructor shuts
 * it down. Most query methods first check that their entry point was found and return NotSupported
 * when it was not; otherwise they pass NVML's raw return code through as an NvmlResult. system()
 * keeps one shared instance per process, while each open() call builds a separate one.
 */
#include "platform/nvml_library.h"

#include <dlfcn.h>

#include <mutex>

namespace platform {

namespace {

using Return = int;
using InitFn = Return (*)();
using ShutdownFn = Return (*)();
using DriverVersionFn = Return (*)(char*, unsigned);
using DeviceCountFn = Return (*)(unsigned*);
using HandleByBusIdFn = Return (*)(const char*, NvmlDevice*);
using HandleByIndexFn = Return (*)(unsigned, NvmlDevice*);
using TemperatureFn = Return (*)(NvmlDevice, int, unsigned*);
using UnsignedFn = Return (*)(NvmlDevice, unsigned*);
using ClockFn = Return (*)(NvmlDevice, int, unsigned*);
using UtilizationFn = Return (*)(NvmlDevice, NvmlUtilization*);
using ReasonsFn = Return (*)(NvmlDevice, unsigned long long*);

constexpr int temperatureGpu = 0; // NVML_TEMPERATURE_GPU

// Lets unique_ptr dlclose the handle, so every early return from open unloads the library again.
struct LibraryCloser {
    void operator()(void* handle) const { dlclose(handle); }
};

template <typename Fn>
Fn entry(void* handle, const char* name)
{
    // dlsym yields null for a symbol this library lacks, so the field stays null and the matching
    // method answers NotSupported.
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

// A code with no named enumerator still passes through as its plain int value.
NvmlResult resultOf(Return value) { return static_cast<NvmlResult>(value); }

} // namespace

struct NvmlLibrary::Entries {
    // Owns the dlopen handle; the function pointers below point into that library and are valid
    // only while it stays loaded.
    std::unique_ptr<void, LibraryCloser> handle;
    InitFn init = nullptr;
    ShutdownFn shutdown = nullptr;
    DriverVersionFn driverVersion = nullptr;
    DeviceCountFn deviceCount = nullptr;
    HandleByBusIdFn byBusId = nullptr;
    HandleByIndexFn byIndex = nullptr;
    TemperatureFn temperature = nullptr;
    UnsignedFn powerUsage = nullptr;
    ClockFn clockInfo = nullptr;
    UtilizationFn utilization = nullptr;
    UnsignedFn fanSpeed = nullptr;
    ReasonsFn throttleReasons = nullptr;
};

std::shared_ptr<NvmlLibrary> NvmlLibrary::open(const char* file)
{
    auto e = std::make_unique<Entries>();
    // RTLD_NOW resolves every symbol at load time, so unresolved dependencies fail here rather
    // than at a later call; RTLD_LOCAL keeps the library's symbols out of the global lookup scope.
    e->handle.reset(dlopen(file, RTLD_NOW | RTLD_LOCAL));
    if (!e->handle)
        return nullptr;
    void* h = e->handle.get();
    e->init = entry<InitFn>(h, "nvmlInit_v2");
    e->shutdown = entry<ShutdownFn>(h, "nvmlShutdown");
    e->driverVersion = entry<DriverVersionFn>(h, "nvmlSystemGetDriverVersion");
    e->deviceCount = entry<DeviceCountFn>(h, "nvmlDeviceGetCount_v2");
    e->byBusId = entry<HandleByBusIdFn>(h, "nvmlDeviceGetHandleByPciBusId_v2");
    e->byIndex = entry<HandleByIndexFn>(h, "nvmlDeviceGetHandleByIndex_v2");
    e->temperature = entry<TemperatureFn>(h, "nvmlDeviceGetTemperature");
    e->powerUsage = entry<UnsignedFn>(h, "nvmlDeviceGetPowerUsage");
    e->clockInfo = entry<ClockFn>(h, "nvmlDeviceGetClockInfo");
    e->utilization = entry<UtilizationFn>(h, "nvmlDeviceGetUtilizationRates");
    e->fanSpeed = entry<UnsignedFn>(h, "nvmlDeviceGetFanSpeed");
    e->throttleReasons = entry<ReasonsFn>(h, "nvmlDeviceGetCurrentClocksThrottleReasons");
    // Only init, shutdown and deviceCount are required; a non-zero init result is also refused,
    // and the library is then closed without shutdown because it never started.
    if (!e->init || !e->shutdown || !e->deviceCount || e->init() != 0)
        return nullptr;
    return std::shared_ptr<NvmlLibrary>(new NvmlLibrary(std::move(e)));
}

std::shared_ptr<NvmlLibrary> NvmlLibrary::system()
{
    // Loaded once per process: the machine description and the sensors share
    // one started library, which is shut down when the program ends.
    static std::once_flag once;
    static std::shared_ptr<NvmlLibrary> shared;
    // A failed open leaves shared null, and call_once does not run again, so every later call
    // returns null as well.
    std::call_once(once, [] { shared = open(libraryName); });
    return shared;
}

NvmlLibrary::NvmlLibrary(std::unique_ptr<Entries> entries) : entries_(std::move(entries)) {}

// shutdown cannot be null here: open refuses any library that lacks it.
NvmlLibrary::~NvmlLibrary() { entries_->shutdown(); }

std::optional<std::string> NvmlLibrary::driverVersion() const
{
    char version[96] = {};
    // The library is told one byte less than the zeroed buffer, 95 of 96, so the last byte stays
    // zero and the string is always terminated.
    if (!entries_->driverVersion || entries_->driverVersion(version, sizeof version - 1) != 0)
        return std::nullopt;
    return std::string(version);
}

std::optional<unsigned> NvmlLibrary::deviceCount() const
{
    unsigned count = 0;
    // There is no null check, because open refused any library without this entry point.
    if (entries_->deviceCount(&count) != 0)
        return std::nullopt;
    return count;
}

NvmlResult NvmlLibrary::deviceByPciBusId(const std::string& busId, NvmlDevice& device) const
{
    return entries_->byBusId ? resultOf(entries_->byBusId(busId.c_str(), &device)) : NvmlResult::NotSupported;
}

NvmlResult NvmlLibrary::deviceByIndex(unsigned index, NvmlDevice& device) const
{
    return entries_->byIndex ? resultOf(entries_->byIndex(index, &device)) : NvmlResult::NotSupported;
}

NvmlResult NvmlLibrary::temperature(NvmlDevice device, unsigned& celsius) const
{
    return entries_->temperature ? resultOf(entries_->temperature(device, temperatureGpu, &celsius))
                                 : NvmlResult::NotSupported;
}

NvmlResult NvmlLibrary::powerUsage(NvmlDevice device, unsigned& milliwatts) const
{
    return entries_->powerUsage ? resultOf(entries_->powerUsage(device, &milliwatts)) : NvmlResult::NotSupported;
}

NvmlResult NvmlLibrary::clock(NvmlDevice device, NvmlClock domain, unsigned& mhz) const
{
    return entries_->clockInfo ? resultOf(entries_->clockInfo(device, int(domain), &mhz)) : NvmlResult::NotSupported;
}

NvmlResult NvmlLibrary::utilization(NvmlDevice device, NvmlUtilization& rates) const
{
    return entries_->utilization ? resultOf(entries_->utilization(device, &rates)) : NvmlResult::NotSupported;
}

NvmlResult NvmlLibrary::fanSpeed(NvmlDevice device, unsigned& percent) const
{
    return entries_->fanSpeed ? resultOf(entries_->fanSpeed(device, &percent)) : NvmlResult::NotSupported;
}

NvmlResult NvmlLibrary::throttleReasons(NvmlDevice device, unsigned long long& reasons) const
{
    return entries_->throttleReasons ? resultOf(entries_->throttleReasons(device, &reasons))
                                     : NvmlResult::NotSupported;
}

} // namespace platform
