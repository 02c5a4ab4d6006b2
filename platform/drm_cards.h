#pragma once
#include <string>
#include <vector>

namespace platform {

// A graphics device as the kernel's DRM class lists it ("class/drm/cardN").
// The one list of cards the whole program reads: the machine description and
// the sensors must never disagree on which device is which.
struct DrmCard {
    int number = 0;                      // N of "cardN"
    int pciVendorId = -1;                // device/vendor ("0x1002")
    int pciDeviceId = -1;                // device/device
    std::string pciBusId;                // "0000:03:00.0": uevent PCI_SLOT_NAME, else the device link's name
    std::string driver;                  // "amdgpu", "i915", "xe", "nouveau", "nvidia": uevent DRIVER=, else the driver link
    bool bootDisplay = false;            // device/boot_vga is "1": the firmware's display
    std::string devicePath;              // full path of cardN/device, without a trailing "/"
    std::vector<std::string> hwmonDirectories; // full paths of device/hwmon/hwmonM, in number order
    std::string renderNode;              // "renderD128"; "" when the card has none
};

// The cards with readable PCI ids below `sysfsRoot` (default: the program's
// sysfs root, platform/sysfs.h), in number order; connectors such as
// "card0-DP-1" are no cards. Empty on a machine without DRM devices.
std::vector<DrmCard> listDrmCards();
std::vector<DrmCard> listDrmCards(const std::string& sysfsRoot);

// "card12" with prefix "card" → 12; -1 for anything else ("card0-DP-1").
int numberAfterPrefix(const std::string& name, const std::string& prefix);

} // namespace platform
