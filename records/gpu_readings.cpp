/*
 * Turns a mask of GPU throttle-reason bits into their short lowercase names, reading one fixed
 * table that pairs each reason with its name.
 */
#include "records/gpu_readings.h"

const std::vector<ThrottleReasonName>& throttleReasonNames()
{
    // Built once, on the first call, and handed out by reference, so every caller reads the same
    // table.
    static const std::vector<ThrottleReasonName> names{
        {ThrottleReason::GpuIdle, "gpu_idle"},
        {ThrottleReason::ApplicationsClocksSetting, "applications_clocks_setting"},
        {ThrottleReason::SoftwarePowerCap, "sw_power_cap"},
        {ThrottleReason::HardwareSlowdown, "hw_slowdown"},
        {ThrottleReason::SyncBoost, "sync_boost"},
        {ThrottleReason::SoftwareThermalSlowdown, "sw_thermal_slowdown"},
        {ThrottleReason::HardwareThermalSlowdown, "hw_thermal_slowdown"},
        {ThrottleReason::HardwarePowerBrakeSlowdown, "hw_power_brake_slowdown"},
        {ThrottleReason::DisplayClockSetting, "display_clock_setting"},
    };
    return names;
}

std::vector<std::string_view> throttleReasonsIn(uint64_t mask)
{
    std::vector<std::string_view> names;
    // Names come out in table order; set bits with no table entry are left out.
    for (const ThrottleReasonName& entry : throttleReasonNames())
        if (mask & uint64_t(entry.reason))
            names.push_back(entry.name);
    return names;
}
