#pragma once
#include "thermal/gpu_sensor.h"

#include <memory>

// Where the graphics processor's temperature comes from: the sensor of the
// card the OpenGL context runs on, found once while the scene is built and
// read again at every call.
class TemperatureSource {
public:
    // Finds the sensor of the card with these PCI ids (-1 when unknown: the
    // boot display's card is used). Once per process: a source that has a
    // sensor keeps it.
    void load(int pciVendorId, int pciDeviceId);
    // A given sensor in place of the machine's (tests).
    void use(std::unique_ptr<thermal::GpuSensor> sensor) { sensor_ = std::move(sensor); }
    // Degrees Celsius; 0 or less means no reading (also before load).
    float read();

private:
    std::unique_ptr<thermal::GpuSensor> sensor_;
};
