/*
 * Lists the kernel's DRM class entries below the sysfs root and returns a DrmCard for each "cardN"
 * entry whose device has a readable PCI vendor id, sorted by N. numberAfter takes the decimal
 * number after a name prefix. readPciId parses the hexadecimal vendor and device files.
 * findTemperatureFile orders the device's hwmonM directories by M and passes them to
 * chooseCardTemperatureFile, which picks the file.
 */
#include "thermal/drm_cards.h"

#include "platform/sysfs.h"
#include "thermal/hwmon_sensor.h"

#include <algorithm>
#include <charconv>

namespace thermal {

namespace {

// "card12" → 12; -1 for anything else.
int numberAfter(const std::string& name, std::string_view prefix)
{
    // Using "<=" also rejects the bare prefix, so "card" gives -1.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int number = -1;
    const char* begin = name.data() + prefix.size();
    const char* end = name.data() + name.size();
    auto [last, error] = std::from_chars(begin, end, number);
    // Requiring last == end rejects trailing text: "card0-DP-1" parses 0 but stops at '-', so it
    // gives -1. A parsed "card-1" fails the number >= 0 test.
    return error == std::errc() && last == end && number >= 0 ? number : -1;
}

// A sysfs id such as "0x10de\n"; -1 when unreadable.
int readPciId(const std::string& path)
{
    auto text = platform::readSmallFile(path, 64);
    if (!text)
        return -1;
    std::string_view digits = *text;
    // from_chars with base 16 takes no "0x" prefix, so it is stripped first: "0x10de\n" becomes
    // "10de\n", which parses to 0x10de and stops at the newline.
    if (digits.substr(0, 2) == "0x")
        digits.remove_prefix(2);
    int id = -1;
    auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id, 16);
    // A parse that consumed no digits fails here. Ids outside the 16-bit PCI range are also
    // refused.
    if (error != std::errc() || last == digits.data() || id < 0 || id > 0xffff)
        return -1;
    return id;
}

std::string findTemperatureFile(const std::string& device)
{
    std::vector<std::pair<int, std::string>> monitors;
    for (const std::string& name : platform::listDirectory(device + "hwmon"))
        if (int number = numberAfter(name, "hwmon"); number >= 0)
            monitors.emplace_back(number, name);
    // The pairs sort by number before name, so hwmon2 comes before hwmon10.
    // chooseCardTemperatureFile breaks ties by directory position, so this order decides between
    // them.
    std::sort(monitors.begin(), monitors.end());
    std::vector<std::string> directories;
    for (const auto& [number, name] : monitors)
        directories.push_back(device + "hwmon/" + name);
    return chooseCardTemperatureFile(directories);
}

} // namespace

std::vector<DrmCard> listDrmCards()
{
    const std::string drm = platform::sysfsPath("class/drm") + "/";
    std::vector<DrmCard> cards;
    for (const std::string& name : platform::listDirectory(drm)) {
        const int number = numberAfter(name, "card");
        if (number < 0)
            continue;
        const std::string device = drm + name + "/device/";
        DrmCard card;
        card.number = number;
        card.pciVendorId = readPciId(device + "vendor");
        card.pciDeviceId = readPciId(device + "device");
        // A card whose vendor file is unreadable is skipped. A missing device id alone leaves
        // pciDeviceId at -1 and keeps the card.
        if (card.pciVendorId < 0)
            continue;
        auto bootVga = platform::readSmallFile(device + "boot_vga", 64);
        // Only a readable file whose first character is '1' marks the boot display.
        card.bootDisplay = bootVga && bootVga->substr(0, 1) == "1";
        card.temperatureFile = findTemperatureFile(device);
        cards.push_back(std::move(card));
    }
    // The directory listing's order is not relied on. Sorting by the parsed number puts card2
    // before card10.
    std::sort(cards.begin(), cards.end(), [](const DrmCard& a, const DrmCard& b) { return a.number < b.number; });
    return cards;
}

} // namespace thermal
