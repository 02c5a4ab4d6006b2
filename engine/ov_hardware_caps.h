#pragma once
#include "platform/gpu_identity.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvane_nsp {

class ovSystemSources;

// Graphics processor makers the engine tells apart, by PCI vendor id.
enum OV_GPU_VENDOR {
    OV_GPU_VENDOR_UNKNOWN = 0,
    OV_GPU_VENDOR_NVIDIA = 1, // 0x10de
    OV_GPU_VENDOR_AMD = 2,    // 0x1002
    OV_GPU_VENDOR_INTEL = 3,  // 0x8086
};

// Every answer the hardware-information object gives, in one record. Any of
// them may be empty or 0 (ids -1) when the machine does not tell.
struct ovHardwareAnswers {
    // From the OpenGL context.
    std::string glRenderer;
    std::string glVersion;
    std::string glVendor;
    int glMajor = 0;
    int glMinor = 0;
    std::vector<int> msaaSamples; // ascending, without 0
    // The context's own PCI ids (GLX_MESA_query_renderer); only meaningful
    // when contextIdsKnown. A renderer that is no PCI device answers -1.
    bool contextIdsKnown = false;
    int contextVendorId = -1;
    int contextDeviceId = -1;

    // The card the renderer runs on, as the machine description and the
    // sensors both see it.
    platform::GpuIdentity gpu;
    // The display device.
    int vendorId = -1;
    int deviceId = -1;
    std::string driverModule;     // kernel driver of the display device ("amdgpu", "nvidia", ...)
    int adapterIndex = -1;        // entry in the system's PCI id list, -1 when not in it
    std::string adapterName;      // that entry's name
    std::string displayDeviceString;
    bool driversInstalled = false;
    std::string driversVersion;
    std::string driversDate;
    std::string nvidiaDriversVersion;
    int nvidiaGpuCount = 0;
    std::string amdCatalystVersion;
    std::string amdCatalystRelease;
    int amdGpuCount = 0;

    // Processor, memory, operating system.
    std::string cpuName;
    int cpuSpeedMHz = 0;
    uint64_t physicalMemory = 0; // bytes
    std::string osName;
};

// What the engine knows of the graphics hardware, its driver and the machine.
// The OpenGL answers are read from the context current when the renderer is
// (re)initialised; the rest once, from the running system.
class ovHardwareCaps {
public:
    ovHardwareCaps() = default;
    explicit ovHardwareCaps(ovHardwareAnswers answers) : answers_(std::move(answers)) {}

    int getOpenGLMajorVersion() const { return answers_.glMajor; }
    const char* getHardwareModelStr() const { return answers_.glRenderer.c_str(); }
    const char* getOpenGLVersionStr() const { return answers_.glVersion.c_str(); }
    const char* getOpenGLVendorStr() const { return answers_.glVendor.c_str(); }
    // Multisample counts the implementation offers, ascending, without 0.
    int getNumMsaaSamples() const { return int(answers_.msaaSamples.size()); }
    int getMsaaSample(int index) const
    {
        return index >= 0 && index < getNumMsaaSamples() ? answers_.msaaSamples[size_t(index)] : 0;
    }

    // The display device: PCI ids (-1 unknown), maker, names.
    int getDisplayDeviceVendorID() const { return answers_.vendorId; }
    int getDisplayDeviceID() const { return answers_.deviceId; }
    OV_GPU_VENDOR getGPUVendor() const;
    bool areGraphicsDriversInstalled() const { return answers_.driversInstalled; }
    const char* getDisplayDeviceString() const { return answers_.displayDeviceString.c_str(); }
    // The adapter database is the system's PCI id list (pci.ids).
    int GPU_DB_GetIndexFromDeviceID() const { return answers_.adapterIndex; }
    const char* GPU_DB_GetAdapterName(int index) const;

    // Drivers. Linux has no Catalyst: its version reads "0" and its release is
    // the driver's own version text.
    const char* getDriversStr() const { return answers_.driversVersion.c_str(); }
    const char* getDriversDate() const { return answers_.driversDate.c_str(); }
    const char* NVIDIA_ControlPanelData_GetDriversVersionStr() const { return answers_.nvidiaDriversVersion.c_str(); }
    int NVIDIA_ControlPanelData_GetNumGPUs() const { return answers_.nvidiaGpuCount; }
    const char* GPU_Get_ATI_CatalystVersionString() const { return answers_.amdCatalystVersion.c_str(); }
    const char* GPU_Get_ATI_CatalystReleaseVersionString() const { return answers_.amdCatalystRelease.c_str(); }
    int ATI_GetNumGPUs() const { return answers_.amdGpuCount; }

    // Processor, memory (bytes, 64 bits), operating system.
    const char* CPU_GetName() const { return answers_.cpuName.c_str(); }
    int CPU_GetSpeedMHz() const { return answers_.cpuSpeedMHz; }
    uint64_t CPU_GetPhysicalMemory() const { return answers_.physicalMemory; }
    const char* OS_GetName() const { return answers_.osName.c_str(); }

    const ovHardwareAnswers& answers() const { return answers_; }

    // Filled by the engine: the OpenGL answers from the current context ...
    void readFromCurrentContext();
    // ... and, once those are in, everything else from the system.
    void readSystem(ovSystemSources& sources);

private:
    ovHardwareAnswers answers_;
    bool contextIdsAsked_ = false;
};

} // namespace Orvane_nsp
