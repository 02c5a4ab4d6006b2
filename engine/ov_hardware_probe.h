#pragma once
#include "engine/ov_hardware_caps.h"
#include "engine/ov_system_sources.h"

namespace Orvane_nsp {

// Fills the machine answers of `answers` (display device ids and names,
// drivers, GPU counts, processor, memory, operating system) from `sources`,
// using the OpenGL answers already in it:
// - ids from the context (GLX_MESA_query_renderer) when it told them, else
//   from the display device in /sys/class/drm (the boot VGA device first);
// - NVIDIA: driver version and GPU count from NVML, else from
//   /proc/driver/nvidia (which also dates the driver);
// - AMD: Catalyst version "0", the OpenGL driver version as its release, GPU
//   count from the amdgpu/radeon DRM devices;
// - /proc/cpuinfo and cpufreq, the kernel's memory count, /etc/os-release.
void probeSystem(ovHardwareAnswers& answers, ovSystemSources& sources);

} // namespace Orvane_nsp
