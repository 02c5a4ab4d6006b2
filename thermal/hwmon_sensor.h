#pragma once
#include "thermal/gpu_sensor.h"

#include <string>
#include <vector>

namespace thermal {

// A kernel hwmon temperature file ("tempN_input", thousandths of a degree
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

// The one temperature that stands for a graphics card among the "tempN_input"
// files of its hwmon directories (full paths, most preferred first on a tie).
// Drivers number their sensors differently: amdgpu has temp1 "edge", temp2
// "junction", temp3 "mem"; Intel xe has no temp1 at all, but temp2 "pkg" and
// temp3 "vram". So the choice goes by label (tempN_label): "edge", then
// "junction", then "pkg"; without any of these, the lowest-numbered input of
// the first directory that has one. "" when no directory has an input.
std::string chooseCardTemperatureFile(const std::vector<std::string>& hwmonDirectories);

} // namespace thermal
