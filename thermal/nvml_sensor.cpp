#include "thermal/nvml_sensor.h"

#include <dlfcn.h>

namespace thermal {

namespace {

// The few parts of NVML's documented C interface that are used here.
using NvmlReturn = int; // nvmlReturn_t; NVML_SUCCESS is 0
struct NvmlDeviceRecord;
using NvmlDevice = NvmlDeviceRecord*; // nvmlDevice_t
constexpr NvmlReturn nvmlSuccess = 0;
constexpr int nvmlTemperatureGpu = 0; // NVML_TEMPERATURE_GPU

using InitFn = NvmlReturn (*)();
using ShutdownFn = NvmlReturn (*)();
using HandleByIndexFn = NvmlReturn (*)(unsigned index, NvmlDevice* device);
using TemperatureFn = NvmlReturn (*)(NvmlDevice device, int sensor, unsigned* celsius);

struct LibraryCloser {
    void operator()(void* handle) const { dlclose(handle); }
};

template <typename Fn>
Fn entry(void* handle, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

} // namespace

// The loaded library, started, with GPU 0's handle. Its destruction shuts the
// library down before unloading it.
struct NvmlSensor::Library {
    std::unique_ptr<void, LibraryCloser> handle;
    ShutdownFn shutdown = nullptr;
    TemperatureFn temperature = nullptr;
    NvmlDevice device = nullptr;

    ~Library()
    {
        if (shutdown)
            shutdown();
    }
};

std::unique_ptr<NvmlSensor> NvmlSensor::open(const char* library)
{
    auto loaded = std::make_unique<Library>();
    loaded->handle.reset(dlopen(library, RTLD_NOW | RTLD_LOCAL));
    if (!loaded->handle)
        return nullptr;
    void* handle = loaded->handle.get();
    auto init = entry<InitFn>(handle, "nvmlInit_v2");
    auto shutdown = entry<ShutdownFn>(handle, "nvmlShutdown");
    auto handleByIndex = entry<HandleByIndexFn>(handle, "nvmlDeviceGetHandleByIndex_v2");
    loaded->temperature = entry<TemperatureFn>(handle, "nvmlDeviceGetTemperature");
    if (!init || !shutdown || !handleByIndex || !loaded->temperature || init() != nvmlSuccess)
        return nullptr;
    // Started: from here on the library is shut down on every way out.
    loaded->shutdown = shutdown;
    if (handleByIndex(0, &loaded->device) != nvmlSuccess)
        return nullptr;
    return std::unique_ptr<NvmlSensor>(new NvmlSensor(std::move(loaded)));
}

NvmlSensor::NvmlSensor(std::unique_ptr<Library> library) : library_(std::move(library)) {}

NvmlSensor::~NvmlSensor() = default;

float NvmlSensor::readCelsius()
{
    unsigned celsius = 0;
    if (library_->temperature(library_->device, nvmlTemperatureGpu, &celsius) != nvmlSuccess)
        return 0.0f;
    return float(celsius);
}

} // namespace thermal
