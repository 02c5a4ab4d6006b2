#pragma once
#include "platform/gpu_identity.h"
#include "thermal/gpu_sensor.h"

#include <memory>

namespace thermal {

// What the OpenGL context tells of its device: PCI ids (-1 when it does not
// tell: a software renderer, a driver without the query) and its texts.
using GpuIdentity = platform::RendererHint;

// Where an NVIDIA card's two driver sources come from; tests put stand-ins in
// its place.
class NvidiaSources {
public:
    virtual ~NvidiaSources() = default;
    // The management library's device on `card` (none: the machine has no DRM
    // device); none when it is not there.
    virtual std::unique_ptr<GpuSensor> openDriverSource(const platform::DrmCard* card) = 0;
    // The control-panel value; none when it is not there.
    virtual std::unique_ptr<GpuSensor> openControlPanelSource() = 0;
};

// The running system's: NVML through the one shared loader of platform/,
// NV-CONTROL on $DISPLAY.
class SystemNvidiaSources final : public NvidiaSources {
public:
    std::unique_ptr<GpuSensor> openDriverSource(const platform::DrmCard* card) override;
    std::unique_ptr<GpuSensor> openControlPanelSource() override;
};

// Finds the sensors of the renderer's card, once; the sensor then reads them
// again on every call. The card is `gpu`'s (platform::identifyGpu); among
// several candidates, the first that has a temperature. Then by maker (the
// card's, else `rendererPciVendorId` when there is no DRM device):
// - NVIDIA: the management library first, the control-panel value second;
//   with neither (the nouveau driver) the card's hwmon files;
// - AMD (amdgpu, radeon), Intel and every other maker: the card's hwmon and
//   driver files.
// Never null: without any source the sensor reads 0.
std::unique_ptr<GpuSensor> openGpuSensor(const platform::GpuIdentity& gpu, int rendererPciVendorId,
                                         NvidiaSources& nvidia);
// The same for the machine's cards (platform::listDrmCards) matched to `renderer`.
std::unique_ptr<GpuSensor> openGpuSensor(const GpuIdentity& renderer);
std::unique_ptr<GpuSensor> openGpuSensor(const GpuIdentity& renderer, NvidiaSources& nvidia);

} // namespace thermal
