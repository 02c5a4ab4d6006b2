#pragma once
#include "thermal/gpu_sensor.h"

#include <memory>

namespace thermal {

// The NVIDIA driver's management library (NVML), loaded at run time and never
// linked: most machines do not have it, and the program must start there all
// the same. Reads GPU index 0, the one the driver lists first.
class NvmlSensor final : public GpuSensor {
public:
    static constexpr const char* libraryName = "libnvidia-ml.so.1";

    // `library` is a file name for the system's library search or a path.
    // None when the library is absent, lacks one of the entry points used, or
    // does not start or does not know GPU 0.
    static std::unique_ptr<NvmlSensor> open(const char* library = libraryName);
    ~NvmlSensor() override;
    NvmlSensor(const NvmlSensor&) = delete;
    NvmlSensor& operator=(const NvmlSensor&) = delete;

    // The temperature as the library gives it, an unsigned number of degrees;
    // 0 when the call fails.
    float readCelsius() override;

private:
    struct Library;
    explicit NvmlSensor(std::unique_ptr<Library> library);
    std::unique_ptr<Library> library_;
};

} // namespace thermal
