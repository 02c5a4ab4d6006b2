#include "thermal/temperature_source.h"

#include "thermal/gpu_sensor_selection.h"

void TemperatureSource::load(int pciVendorId, int pciDeviceId)
{
    if (!sensor_)
        sensor_ = thermal::openGpuSensor({pciVendorId, pciDeviceId});
}

float TemperatureSource::read() { return sensor_ ? sensor_->readCelsius() : 0.0f; }
