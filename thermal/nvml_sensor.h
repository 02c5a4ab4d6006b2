#pragma once
#include "platform/drm_cards.h"
#include "platform/nvml_library.h"
#include "thermal/gpu_sensor.h"

#include <memory>

namespace thermal {

// An NVIDIA GPU read through the driver's management library (NVML). The
// device is the one on the card's PCI bus, never simply the first the driver
// lists: a machine may hold several. A value the device does not support is
// not asked for again; a device the driver reports lost is not asked at all
// any more.
class NvmlSensor final : public GpuSensor {
public:
    // The device of `card` in `library`; without a card (no DRM device), the
    // library's only device. None when there is no library or no such device.
    static std::unique_ptr<NvmlSensor> open(std::shared_ptr<platform::NvmlLibrary> library,
                                            const platform::DrmCard* card);
    // The same with a library of its own loaded from `file`.
    static std::unique_ptr<NvmlSensor> open(const char* file = platform::NvmlLibrary::libraryName,
                                            const platform::DrmCard* card = nullptr);

    // The temperature as the library gives it, an unsigned number of degrees;
    // 0 when the call fails.
    float readCelsius() override;
    void readOthers(GpuReadings& readings) override;

private:
    NvmlSensor(std::shared_ptr<platform::NvmlLibrary> library, platform::NvmlDevice device)
        : library_(std::move(library)), device_(device)
    {
    }
    // Whether a value may be asked for; notes what `result` says of it.
    enum class Value : unsigned { Temperature, Power, GpuClock, MemClock, Load, Fan, Throttle };
    bool wanted(Value value) const { return !lost_ && !(unsupported_ & (1u << unsigned(value))); }
    bool took(Value value, platform::NvmlResult result);

    std::shared_ptr<platform::NvmlLibrary> library_;
    platform::NvmlDevice device_;
    unsigned unsupported_ = 0; // bits of Value
    bool lost_ = false;
};

} // namespace thermal
