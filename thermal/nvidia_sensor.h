#pragma once
#include "thermal/gpu_sensor.h"

#include <memory>

namespace thermal {

// An NVIDIA card read through its two driver sources: the management library
// first and, when that gives no reading, the control-panel value, whatever it
// is (0 and negative values included). Either source may be missing, which
// counts as a reading of 0 from it.
class NvidiaSensor final : public GpuSensor {
public:
    NvidiaSensor(std::unique_ptr<GpuSensor> driverSource, std::unique_ptr<GpuSensor> controlPanelSource);
    float readCelsius() override;
    // Only the management library tells more than the temperature.
    void readOthers(GpuReadings& readings) override;

private:
    std::unique_ptr<GpuSensor> driverSource_;
    std::unique_ptr<GpuSensor> controlPanelSource_;
};

} // namespace thermal
