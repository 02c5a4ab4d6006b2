/*
 * Serves temperature readings from one of two sources that exclude each other. One is a sensor
 * handed in through use, which each read asks directly. The other is a TelemetrySampler that opens
 * the sensor on its own thread and whose newest sample is returned. Calling use drops any sampler.
 */
#include "thermal/temperature_source.h"

#include "thermal/gpu_sensor_selection.h"

void TemperatureSource::startSampling(thermal::TelemetrySampler::SensorOpener open)
{
    sampler_ = std::make_unique<thermal::TelemetrySampler>(std::move(open));
    sampler_->start(firstReadingWait);
}

// The sensors are found on the sampler thread: finding an NVML device, or
// the NV-CONTROL display, is a driver call, and never the rendering thread's.
void TemperatureSource::load(const platform::GpuIdentity& gpu, int rendererPciVendorId)
{
    // Once a sampler has started or a direct sensor is set, later loads do nothing, whichever
    // overload they use.
    if (direct_ || sampler_)
        return;
    startSampling([gpu, rendererPciVendorId] {
        thermal::SystemNvidiaSources nvidia;
        return thermal::openGpuSensor(gpu, rendererPciVendorId, nvidia);
    });
}

void TemperatureSource::load(int pciVendorId, int pciDeviceId)
{
    if (direct_ || sampler_)
        return;
    startSampling([pciVendorId, pciDeviceId] {
        return thermal::openGpuSensor(thermal::GpuIdentity{pciVendorId, pciDeviceId, {}, {}});
    });
}

void TemperatureSource::use(std::unique_ptr<thermal::GpuSensor> sensor)
{
    // The sampler goes first, so read and readings never consult it after a direct sensor is set.
    sampler_.reset();
    direct_ = std::move(sensor);
}

float TemperatureSource::read()
{
    if (direct_) {
        lastDirect_ = direct_->readCelsius();
        return lastDirect_;
    }
    return sampler_ ? sampler_->latest().celsius : 0.0f;
}

GpuReadings TemperatureSource::readings()
{
    if (direct_) {
        GpuReadings readings;
        // Zero or below, as before the first read, leaves the temperature unset.
        if (lastDirect_ > 0.0f)
            readings.temperature_c = lastDirect_;
        return readings;
    }
    return sampler_ ? sampler_->latest().readings : GpuReadings{};
}
