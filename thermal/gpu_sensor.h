#pragma once
#include "records/gpu_readings.h"

namespace thermal {

// One graphics processor's sensors. Every call asks the driver again;
// nothing is cached or averaged. Calls may be slow (a driver library): the
// program makes them on its sampler thread, never on the rendering thread.
class GpuSensor {
public:
    virtual ~GpuSensor() = default;
    // Degrees Celsius; 0 when there is no reading. The NVIDIA control-panel
    // source can give a negative value: every consumer takes anything not above
    // 0 as no reading.
    virtual float readCelsius() = 0;
    // Everything beside the temperature that the card offers (power, clocks,
    // load, fan, throttling) into `readings`; what it does not offer stays
    // none.
    virtual void readOthers(GpuReadings& /*readings*/) {}
    // False for a sensor that never has anything to read: one reading of it
    // is as good as a thousand.
    virtual bool reads() const { return true; }
};

// A machine without a usable source: every reading is 0.
class AbsentGpuSensor final : public GpuSensor {
public:
    float readCelsius() override { return 0.0f; }
    bool reads() const override { return false; }
};

} // namespace thermal
