#pragma once
#include "engine/ov_hardware_caps.h"
#include "engine/ov_system_sources.h"

namespace Orvane_nsp {

// Fills the machine answers of `answers` (display device ids and names,
// drivers, GPU counts, processor, memory, operating system) from `sources`,
// using the OpenGL answers already in it:
// - the renderer's card (platform::identifyGpu over the sources' DRM cards:
//   the context's PCI ids, else the renderer's kernel driver, else the boot
//   display), kept in `answers.gpu` for the sensors; the ids are the
//   context's when it told them, else that card's;
// - NVIDIA: driver version and GPU count from NVML, else from
//   /proc/driver/nvidia (which also dates the driver);
// - AMD: Catalyst version "0", the OpenGL driver version as its release, GPU
//   count from the amdgpu/radeon DRM devices;
// - /proc/cpuinfo and cpufreq, the kernel's memory count, /etc/os-release.
void probeSystem(ovHardwareAnswers& answers, ovSystemSources& sources);

} // namespace Orvane_nsp
