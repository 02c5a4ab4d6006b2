/*
 * Opens the one GpuSensor that stands for the renderer's card. The convenience overloads list the
 * machine's DRM cards and match them to the renderer through platform::identifyGpu. The main
 * overload then picks a card that has a temperature file and decides the maker from that card's
 * PCI vendor, or from the renderer's. For NVIDIA it tries both sources through an NvidiaSources,
 * which tests can replace. Otherwise it falls back to the card's hwmon files, or to an
 * AbsentGpuSensor when there is no card.
 */
#include "thermal/gpu_sensor_selection.h"

#include "platform/nvml_library.h"
#include "thermal/gpu_vendor.h"
#include "thermal/hwmon_sensor.h"
#include "thermal/nvctrl_sensor.h"
#include "thermal/nvidia_sensor.h"
#include "thermal/nvml_sensor.h"

#include <algorithm>

namespace thermal {

namespace {

// Of the candidates, the first whose hwmon has a temperature, else the first.
const platform::DrmCard* chooseCard(const platform::GpuIdentity& gpu, std::string& temperatureFile)
{
    // temperatureFile is overwritten on each pass. When no candidate has a temperature it ends as
    // "", and stays "" when there are no candidates.
    for (const platform::DrmCard& card : gpu.candidates) {
        temperatureFile = chooseCardTemperatureFile(card.hwmonDirectories);
        if (!temperatureFile.empty())
            return &card;
    }
    // The fallback card comes with no temperature file and may be null.
    return gpu.card();
}

} // namespace

std::unique_ptr<GpuSensor> SystemNvidiaSources::openDriverSource(const platform::DrmCard* card)
{
    return NvmlSensor::open(platform::NvmlLibrary::system(), card);
}

std::unique_ptr<GpuSensor> SystemNvidiaSources::openControlPanelSource() { return NvctrlSensor::open(); }

std::unique_ptr<GpuSensor> openGpuSensor(const GpuIdentity& renderer)
{
    // The sources object lives only for this call. The sensor it helps open is returned with its
    // own ownership.
    SystemNvidiaSources nvidia;
    return openGpuSensor(renderer, nvidia);
}

std::unique_ptr<GpuSensor> openGpuSensor(const GpuIdentity& renderer, NvidiaSources& nvidia)
{
    return openGpuSensor(platform::identifyGpu(platform::listDrmCards(), renderer), renderer.pciVendorId, nvidia);
}

std::unique_ptr<GpuSensor> openGpuSensor(const platform::GpuIdentity& gpu, int rendererPciVendorId,
                                         NvidiaSources& nvidia)
{
    std::string temperatureFile;
    const platform::DrmCard* card = chooseCard(gpu, temperatureFile);
    // Without a DRM device the context's own ids still tell the maker.
    const int pciVendorId = card ? card->pciVendorId : rendererPciVendorId;
    if (gpuVendorOfPciId(pciVendorId) == GpuVendor::Nvidia) {
        // Both sources are opened even when the driver source succeeds. NvidiaSensor receives
        // both, and either one may be null, but not both.
        auto driverSource = nvidia.openDriverSource(card);
        auto controlPanelSource = nvidia.openControlPanelSource();
        if (driverSource || controlPanelSource)
            return std::make_unique<NvidiaSensor>(std::move(driverSource), std::move(controlPanelSource));
    }
    // NVIDIA cards with neither source arrive here too. A HwmonSensor with a "" file reads 0
    // degrees but can still offer the other readings.
    if (card)
        return std::make_unique<HwmonSensor>(temperatureFile, *card);
    return std::make_unique<AbsentGpuSensor>();
}

} // namespace thermal
