#include "thermal/gpu_sensor_selection.h"

#include "thermal/drm_cards.h"
#include "thermal/gpu_vendor.h"
#include "thermal/hwmon_sensor.h"
#include "thermal/nvctrl_sensor.h"
#include "thermal/nvidia_sensor.h"
#include "thermal/nvml_sensor.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace thermal {

namespace {

// The cards that may be `gpu`, most likely first.
std::vector<DrmCard> candidates(const std::vector<DrmCard>& cards, const GpuIdentity& gpu)
{
    std::vector<DrmCard> chosen;
    if (gpu.pciVendorId >= 0)
        std::copy_if(cards.begin(), cards.end(), std::back_inserter(chosen), [&](const DrmCard& card) {
            return card.pciVendorId == gpu.pciVendorId && (gpu.pciDeviceId < 0 || card.pciDeviceId == gpu.pciDeviceId);
        });
    if (chosen.empty())
        std::copy_if(cards.begin(), cards.end(), std::back_inserter(chosen),
                     [](const DrmCard& card) { return card.bootDisplay; });
    if (chosen.empty())
        chosen = cards;
    // Of two identical cards the firmware's display is the likelier one.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const DrmCard& a, const DrmCard& b) { return a.bootDisplay && !b.bootDisplay; });
    return chosen;
}

std::optional<DrmCard> findCard(const GpuIdentity& gpu)
{
    const std::vector<DrmCard> cards = candidates(listDrmCards(), gpu);
    if (cards.empty())
        return std::nullopt;
    auto withTemperature = std::find_if(cards.begin(), cards.end(),
                                        [](const DrmCard& card) { return !card.temperatureFile.empty(); });
    return withTemperature != cards.end() ? *withTemperature : cards.front();
}

std::unique_ptr<GpuSensor> hwmonOf(const std::optional<DrmCard>& card)
{
    if (card && !card->temperatureFile.empty())
        return std::make_unique<HwmonSensor>(card->temperatureFile);
    return std::make_unique<AbsentGpuSensor>();
}

} // namespace

std::unique_ptr<GpuSensor> SystemNvidiaSources::openDriverSource() { return NvmlSensor::open(); }

std::unique_ptr<GpuSensor> SystemNvidiaSources::openControlPanelSource() { return NvctrlSensor::open(); }

std::unique_ptr<GpuSensor> openGpuSensor(const GpuIdentity& gpu)
{
    SystemNvidiaSources nvidia;
    return openGpuSensor(gpu, nvidia);
}

std::unique_ptr<GpuSensor> openGpuSensor(const GpuIdentity& gpu, NvidiaSources& nvidia)
{
    const std::optional<DrmCard> card = findCard(gpu);
    // Without a DRM device the context's own ids still tell the maker.
    const int pciVendorId = card ? card->pciVendorId : gpu.pciVendorId;
    if (gpuVendorOfPciId(pciVendorId) == GpuVendor::Nvidia) {
        auto driverSource = nvidia.openDriverSource();
        auto controlPanelSource = nvidia.openControlPanelSource();
        if (driverSource || controlPanelSource)
            return std::make_unique<NvidiaSensor>(std::move(driverSource), std::move(controlPanelSource));
    }
    return hwmonOf(card);
}

} // namespace thermal
