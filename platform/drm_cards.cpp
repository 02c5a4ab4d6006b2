/*
 * Builds the list of DRM graphics cards from sysfs. Each class/drm/cardN entry with a readable PCI
 * vendor id becomes a DrmCard filled from its device directory: ids, driver, PCI slot,
 * boot-display flag, hardware-monitor directories and render node. numberAfterPrefix parses every
 * numbered name involved, so connector entries such as "card0-DP-1" drop out because their suffix
 * is not a whole number. The root directory is a parameter, and the program's sysfs root is the
 * default.
 */
#include "platform/drm_cards.h"

#include "platform/sysfs.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace platform {

int numberAfterPrefix(const std::string& name, const std::string& prefix)
{
    // This also rejects a name equal to the prefix, which has no digits, so "card" gives -1.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int number = -1;
    const char* begin = name.data() + prefix.size();
    const char* end = name.data() + name.size();
    auto [last, error] = std::from_chars(begin, end, number);
    // from_chars must consume every remaining character: "card0-DP-1" stops at '-' and gives -1,
    // and a negative number such as "card-1" is refused as well.
    return error == std::errc() && last == end && number >= 0 ? number : -1;
}

namespace {

std::vector<std::string> hwmonDirectoriesOf(const std::string& device)
{
    std::vector<std::pair<int, std::string>> monitors;
    for (const std::string& name : listDirectory(device + "/hwmon"))
        if (const int number = numberAfterPrefix(name, "hwmon"); number >= 0)
            monitors.emplace_back(number, name);
    // Sorting by the parsed number puts hwmon10 after hwmon2, which a plain name sort would not.
    std::sort(monitors.begin(), monitors.end());
    std::vector<std::string> directories;
    for (const auto& [number, name] : monitors)
        directories.push_back(device + "/hwmon/" + name);
    return directories;
}

std::string renderNodeOf(const std::string& device)
{
    std::string chosen;
    int lowest = -1;
    for (const std::string& name : listDirectory(device + "/drm"))
        if (const int number = numberAfterPrefix(name, "renderD"); number >= 0 && (lowest < 0 || number < lowest)) {
            lowest = number;
            chosen = name;
        }
    return chosen;
}

} // namespace

std::vector<DrmCard> listDrmCards() { return listDrmCards(sysfsRoot()); }

std::vector<DrmCard> listDrmCards(const std::string& root)
{
    const std::string drm = root + "/class/drm/";
    std::vector<DrmCard> cards;
    for (const std::string& name : listDirectory(drm)) {
        const int number = numberAfterPrefix(name, "card");
        if (number < 0)
            continue;
        DrmCard card;
        card.number = number;
        card.devicePath = drm + name + "/device";
        const auto vendor = readPciId(card.devicePath + "/vendor");
        // A card whose vendor id cannot be read is skipped entirely, while a missing device id
        // only leaves -1.
        if (!vendor)
            continue;
        card.pciVendorId = *vendor;
        card.pciDeviceId = readPciId(card.devicePath + "/device").value_or(-1);
        const std::string uevent = card.devicePath + "/uevent";
        card.driver = ueventValue(uevent, "DRIVER");
        if (card.driver.empty())
            card.driver = linkTargetName(card.devicePath + "/driver");
        card.pciBusId = ueventValue(uevent, "PCI_SLOT_NAME");
        if (card.pciBusId.empty())
            card.pciBusId = linkTargetName(card.devicePath);
        const auto bootVga = readSmallFile(card.devicePath + "/boot_vga", 64);
        // Only the first character is checked, so "1\n" counts as the boot display.
        card.bootDisplay = bootVga && bootVga->substr(0, 1) == "1";
        card.hwmonDirectories = hwmonDirectoriesOf(card.devicePath);
        card.renderNode = renderNodeOf(card.devicePath);
        cards.push_back(std::move(card));
    }
    // The directory listing's order is not relied on; the cards are returned sorted by number.
    std::sort(cards.begin(), cards.end(), [](const DrmCard& a, const DrmCard& b) { return a.number < b.number; });
    return cards;
}

} // namespace platform
