#pragma once

namespace thermal {

// One graphics processor's core temperature. Every call asks the driver again;
// nothing is cached or averaged.
class GpuSensor {
public:
    virtual ~GpuSensor() = default;
    // Degrees Celsius; 0 when there is no reading. The NVIDIA control-panel
    // source can give a negative value: every consumer takes anything not above
    // 0 as no reading.
    virtual float readCelsius() = 0;
};

// A machine without a usable source: every reading is 0.
class AbsentGpuSensor final : public GpuSensor {
public:
    float readCelsius() override { return 0.0f; }
};

} // namespace thermal
