#pragma once
#include "platform/drm_cards.h"
#include "thermal/gpu_sensor.h"

#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace thermal {

// A card read through the kernel's files: its hwmon temperature file
// ("tempN_input", thousandths of a degree Celsius) and whatever else its
// driver offers, each read again on every call (the driver refreshes them):
// - hwmon (amdgpu, nouveau, i915, xe and any other): power1_average or
//   power1_input (microwatts); else energy1_input (microjoules, a counter:
//   the power is its change between two readings); freq1_input (the core
//   clock, Hz), freq2_input (the memory clock), fan1_input (RPM);
// - amdgpu: device/gpu_busy_percent, the load;
// - i915: the card's gt_cur_freq_mhz; xe: device/tile0/gt0/freq0/act_freq
//   (else cur_freq), the core clock in MHz.
// The files are found once; one that can no longer be read (the card went
// away) is not read again.
class HwmonSensor final : public GpuSensor {
public:
    // Monotonic seconds, for the power of an energy counter.
    using Clock = std::function<double()>;

    // The temperature file alone.
    explicit HwmonSensor(std::string temperatureFile) : file_(std::move(temperatureFile)) {}
    // The temperature file ("" for none) and everything else `card` offers.
    HwmonSensor(std::string temperatureFile, const platform::DrmCard& card, Clock clock = {});
    // 0 when the file cannot be read or holds no number.
    float readCelsius() override;
    void readOthers(GpuReadings& readings) override;
    const std::string& file() const { return file_; }

private:
    std::optional<long long> readNumber(std::string& path);

    std::string file_;
    std::string power_;       // microwatts
    std::string energy_;      // microjoules, counting up
    std::string gpuClockHz_;
    std::string gpuClockMHz_; // Intel's GT frequency files
    std::string memClockHz_;
    std::string fanRpm_;
    std::string busyPercent_;
    Clock clock_;
    std::optional<std::pair<long long, double>> lastEnergy_; // microjoules at seconds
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
