#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Results of NVML's calls (nvmlReturn_t) that the program tells apart.
enum class NvmlResult : int {
    Success = 0,
    Uninitialized = 1,
    InvalidArgument = 2,
    NotSupported = 3,
    NoPermission = 4,
    NotFound = 6,
    GpuIsLost = 15,
};

// A device of the library (nvmlDevice_t).
struct NvmlDeviceRecord;
using NvmlDevice = NvmlDeviceRecord*;

// NVML's clock domains (nvmlClockType_t).
enum class NvmlClock : int { Graphics = 0, Sm = 1, Memory = 2 };

// nvmlUtilization_t: percent of the last sample period.
struct NvmlUtilization {
    unsigned gpu = 0;
    unsigned memory = 0;
};

// The NVIDIA driver's management library, loaded at run time and never
// linked: most machines do not have it, and the program must start there all
// the same. Started once when loaded and shut down when the last user lets go.
// Every entry point is resolved when loaded; one the library lacks answers
// NotSupported. Calls may take milliseconds: never make them on the rendering
// thread.
class NvmlLibrary {
public:
    static constexpr const char* libraryName = "libnvidia-ml.so.1";

    // The system's library, loaded and started at the first call and shared
    // by every later one; null when it is absent or does not start.
    static std::shared_ptr<NvmlLibrary> system();
    // A library of its own from `file` (a file name for the system's search
    // or a path); null when it cannot be loaded, lacks the entry points every
    // use needs (start, shut down, device count) or does not start.
    static std::shared_ptr<NvmlLibrary> open(const char* file);

    ~NvmlLibrary();
    NvmlLibrary(const NvmlLibrary&) = delete;
    NvmlLibrary& operator=(const NvmlLibrary&) = delete;

    std::optional<std::string> driverVersion() const;
    std::optional<unsigned> deviceCount() const;
    // By PCI bus id ("0000:01:00.0" as sysfs writes it; NVML takes that form).
    NvmlResult deviceByPciBusId(const std::string& busId, NvmlDevice& device) const;
    NvmlResult deviceByIndex(unsigned index, NvmlDevice& device) const;

    NvmlResult temperature(NvmlDevice device, unsigned& celsius) const;          // NVML_TEMPERATURE_GPU
    NvmlResult powerUsage(NvmlDevice device, unsigned& milliwatts) const;
    NvmlResult clock(NvmlDevice device, NvmlClock domain, unsigned& mhz) const;  // current clock
    NvmlResult utilization(NvmlDevice device, NvmlUtilization& rates) const;
    NvmlResult fanSpeed(NvmlDevice device, unsigned& percent) const;
    NvmlResult throttleReasons(NvmlDevice device, unsigned long long& reasons) const;

private:
    struct Entries;
    explicit NvmlLibrary(std::unique_ptr<Entries> entries);
    std::unique_ptr<Entries> entries_;
};

} // namespace platform
