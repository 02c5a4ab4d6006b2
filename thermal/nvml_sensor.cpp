/*
 * Opens an NVML device for one card and reads it, remembering for each value whether the device
 * refused it. Every read first asks wanted(), then hands the library's result to took(), which
 * sets the bit of an unsupported value or marks the device lost. Later reads then skip those
 * calls.
 */
#include "thermal/nvml_sensor.h"

namespace thermal {

using platform::NvmlResult;

std::unique_ptr<NvmlSensor> NvmlSensor::open(std::shared_ptr<platform::NvmlLibrary> library,
                                             const platform::DrmCard* card)
{
    if (!library)
        return nullptr;
    platform::NvmlDevice device = nullptr;
    // A card with an empty bus id counts as no card. Without a card, a device count the library
    // cannot give counts as 0 and fails.
    if (card && !card->pciBusId.empty()) {
        if (library->deviceByPciBusId(card->pciBusId, device) != NvmlResult::Success)
            return nullptr;
    } else if (library->deviceCount().value_or(0) != 1 || library->deviceByIndex(0, device) != NvmlResult::Success) {
        // Without the card's bus address only a lone device is surely the one.
        return nullptr;
    }
    return std::unique_ptr<NvmlSensor>(new NvmlSensor(std::move(library), device));
}

std::unique_ptr<NvmlSensor> NvmlSensor::open(const char* file, const platform::DrmCard* card)
{
    return open(platform::NvmlLibrary::open(file), card);
}

bool NvmlSensor::took(Value value, NvmlResult result)
{
    // Other failures leave no mark, so the value is asked for again at the next read.
    if (result == NvmlResult::NotSupported)
        unsupported_ |= 1u << unsigned(value);
    else if (result == NvmlResult::GpuIsLost)
        lost_ = true;
    return result == NvmlResult::Success;
}

float NvmlSensor::readCelsius()
{
    unsigned celsius = 0;
    if (!wanted(Value::Temperature) || !took(Value::Temperature, library_->temperature(device_, celsius)))
        return 0.0f;
    return float(celsius);
}

void NvmlSensor::readOthers(GpuReadings& readings)
{
    unsigned value = 0;
    // Each value is asked for on its own, so one unsupported value does not stop the rest. The
    // power value is divided by 1000 into power_w.
    if (wanted(Value::Power) && took(Value::Power, library_->powerUsage(device_, value)))
        readings.power_w = float(value) / 1000.0f;
    if (wanted(Value::GpuClock) && took(Value::GpuClock, library_->clock(device_, platform::NvmlClock::Graphics, value)))
        readings.gpu_clock_mhz = value;
    if (wanted(Value::MemClock) && took(Value::MemClock, library_->clock(device_, platform::NvmlClock::Memory, value)))
        readings.mem_clock_mhz = value;
    // Read only when the utilization call succeeded.
    platform::NvmlUtilization rates;
    if (wanted(Value::Load) && took(Value::Load, library_->utilization(device_, rates))) {
        readings.gpu_load_pct = rates.gpu;
        readings.mem_load_pct = rates.memory;
    }
    if (wanted(Value::Fan) && took(Value::Fan, library_->fanSpeed(device_, value)))
        readings.fan_pct = value;
    unsigned long long reasons = 0;
    if (wanted(Value::Throttle) && took(Value::Throttle, library_->throttleReasons(device_, reasons)))
        readings.throttle = reasons;
}

} // namespace thermal
