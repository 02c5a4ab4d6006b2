#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Why the GPU holds its clocks below what it could run at. The bits are
// those of NVML's clock-throttle reasons, the one driver interface that tells
// them; keep them so that its mask is taken as it comes.
enum class ThrottleReason : uint64_t {
    GpuIdle = 0x1,
    ApplicationsClocksSetting = 0x2,
    SoftwarePowerCap = 0x4,
    HardwareSlowdown = 0x8,
    SyncBoost = 0x10,
    SoftwareThermalSlowdown = 0x20,
    HardwareThermalSlowdown = 0x40,
    HardwarePowerBrakeSlowdown = 0x80,
    DisplayClockSetting = 0x100,
};

// Every reason in mask order, with the name the results record and the
// documentation use ("sw_power_cap", "hw_thermal_slowdown", ...).
struct ThrottleReasonName {
    ThrottleReason reason;
    std::string_view name;
};
const std::vector<ThrottleReasonName>& throttleReasonNames();

// The names of the reasons set in `mask`, in mask order; bits of no known
// reason are left out.
std::vector<std::string_view> throttleReasonsIn(uint64_t mask);

// One reading of every GPU sensor, taken together about once a second. A
// value the card does not offer, or whose reading failed, is none.
struct GpuReadings {
    std::optional<float> temperature_c;
    std::optional<float> power_w;
    std::optional<uint32_t> gpu_clock_mhz;
    std::optional<uint32_t> mem_clock_mhz;
    std::optional<uint32_t> gpu_load_pct;
    std::optional<uint32_t> mem_load_pct;
    std::optional<uint32_t> fan_rpm;
    std::optional<uint32_t> fan_pct; // NVML tells the fan as percent of its top speed
    std::optional<uint64_t> throttle; // ThrottleReason bits; 0: not throttled

    bool anyKnown() const
    {
        return temperature_c || power_w || gpu_clock_mhz || mem_clock_mhz || gpu_load_pct || mem_load_pct ||
               fan_rpm || fan_pct || throttle;
    }
};
