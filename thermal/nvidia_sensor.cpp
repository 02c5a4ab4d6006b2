/*
 * Joins two sensors: the temperature comes from the driver source unless it is absent or reads
 * exactly 0, then from the control-panel source; other values come from the driver source only.
 */
#include "thermal/nvidia_sensor.h"

namespace thermal {

NvidiaSensor::NvidiaSensor(std::unique_ptr<GpuSensor> driverSource, std::unique_ptr<GpuSensor> controlPanelSource)
    : driverSource_(std::move(driverSource)), controlPanelSource_(std::move(controlPanelSource))
{
}

float NvidiaSensor::readCelsius()
{
    if (driverSource_) {
        const float celsius = driverSource_->readCelsius();
        // A negative driver reading is returned as it is, not passed over.
        if (celsius != 0.0f)
            return celsius;
    }
    return controlPanelSource_ ? controlPanelSource_->readCelsius() : 0.0f;
}

void NvidiaSensor::readOthers(GpuReadings& readings)
{
    if (driverSource_)
        driverSource_->readOthers(readings);
}

} // namespace thermal
