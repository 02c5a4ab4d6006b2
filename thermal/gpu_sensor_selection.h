#pragma once
#include "thermal/gpu_sensor.h"

#include <memory>

namespace thermal {

// The graphics processor the OpenGL context runs on, by PCI ids; -1 when the
// context does not tell (a software renderer, a driver without the query).
struct GpuIdentity {
    int pciVendorId = -1;
    int pciDeviceId = -1;
};

// Where an NVIDIA card's two driver sources come from; tests put stand-ins in
// its place.
class NvidiaSources {
public:
    virtual ~NvidiaSources() = default;
    // The management library; none when it is not there.
    virtual std::unique_ptr<GpuSensor> openDriverSource() = 0;
    // The control-panel value; none when it is not there.
    virtual std::unique_ptr<GpuSensor> openControlPanelSource() = 0;
};

// The running system's: NVML loaded by name, NV-CONTROL on $DISPLAY.
class SystemNvidiaSources final : public NvidiaSources {
public:
    std::unique_ptr<GpuSensor> openDriverSource() override;
    std::unique_ptr<GpuSensor> openControlPanelSource() override;
};

// Finds the temperature source of `gpu`, once; the sensor then reads it again
// on every call. The device is the DRM card (below the sysfs root) with
// `gpu`'s PCI ids, else the firmware's boot display, else the first card;
// among several such cards, the first that has a temperature. Then by maker:
// - NVIDIA: the management library first, the control-panel value second;
//   with neither (the nouveau driver) the card's hwmon temperature;
// - AMD (amdgpu, radeon) and every other maker: the card's hwmon temperature.
// Never null: without any source the sensor reads 0.
std::unique_ptr<GpuSensor> openGpuSensor(const GpuIdentity& gpu);
std::unique_ptr<GpuSensor> openGpuSensor(const GpuIdentity& gpu, NvidiaSources& nvidia);

} // namespace thermal
