#pragma once
#include "thermal/gpu_sensor.h"

#include <string>

namespace thermal {

// A kernel hwmon temperature file ("temp1_input", thousandths of a degree
// Celsius), read again on every call; the driver refreshes it.
class HwmonSensor final : public GpuSensor {
public:
    explicit HwmonSensor(std::string temperatureFile) : file_(std::move(temperatureFile)) {}
    // 0 when the file cannot be read or holds no number.
    float readCelsius() override;
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

// "45500\n" → 45.5; anything but a whole number → 0.
float celsiusOfMillidegrees(const std::string& text);

} // namespace thermal
