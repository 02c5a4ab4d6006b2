#pragma once
#include <string>
#include <vector>

namespace thermal {

// A graphics device as the kernel's DRM class lists it below the sysfs root
// ("class/drm/cardN").
struct DrmCard {
    int number = 0;                // N of "cardN"
    int pciVendorId = -1;          // device/vendor ("0x1002")
    int pciDeviceId = -1;          // device/device
    bool bootDisplay = false;      // device/boot_vga is "1": the firmware's display
    std::string temperatureFile;   // device/hwmon/hwmonM/tempN_input (chooseCardTemperatureFile); "" when none
};

// The cards with readable PCI ids, in number order (connectors such as
// "card0-DP-1" are no cards). Empty on a machine without DRM devices.
std::vector<DrmCard> listDrmCards();

} // namespace thermal
