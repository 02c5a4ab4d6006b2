/*
 * Lists the machine's network interfaces through getifaddrs and formats the hardware address of
 * the first usable one. SystemNetworkInterfaces keeps only link-layer (AF_PACKET) entries, so each
 * interface shows up with its hardware address. readAdapterAddress walks any NetworkInterfaces in
 * list order, skips interfaces that are down, loopback or have an unusual address length, and
 * renders the first match as dash-joined hex pairs.
 */
#include "platform/adapter_address.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdio>

namespace platform {
namespace {

class SystemNetworkInterfaces final : public NetworkInterfaces {
public:
    std::vector<NetworkInterface> list() const override
    {
        std::vector<NetworkInterface> found;
        ifaddrs* all = nullptr;
        if (getifaddrs(&all) != 0)
            return found;
        for (const ifaddrs* entry = all; entry; entry = entry->ifa_next) {
            // getifaddrs also lists an interface's IPv4 and IPv6 addresses as separate entries,
            // and some entries have no address at all; only the link-layer entry carries the
            // hardware address.
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET)
                continue;
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            NetworkInterface item;
            item.name = entry->ifa_name ? entry->ifa_name : "";
            item.up = (entry->ifa_flags & IFF_UP) != 0;
            item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
            // sll_halen is clamped to the 8-byte sll_addr array, so a length larger than the array
            // cannot read past it.
            const size_t length = link->sll_halen <= sizeof link->sll_addr ? link->sll_halen : sizeof link->sll_addr;
            item.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
            found.push_back(std::move(item));
        }
        freeifaddrs(all);
        return found;
    }
};

} // namespace

NetworkInterfaces& systemNetworkInterfaces()
{
    static SystemNetworkInterfaces interfaces;
    return interfaces;
}

std::string readAdapterAddress(const NetworkInterfaces& interfaces)
{
    for (const NetworkInterface& candidate : interfaces.list()) {
        const size_t length = candidate.hardwareAddress.size();
        // For example, a 6-byte Ethernet address passes, while a 0-byte tunnel address or a
        // 20-byte address is skipped.
        if (!candidate.up || candidate.loopback || length < 6 || length > 8)
            continue;
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            char pair[4] = {};
            // Every byte but the last is followed by a dash, and the 4-byte buffer holds "1A-"
            // plus its terminator.
            std::snprintf(pair, sizeof pair, i + 1 < length ? "%.2X-" : "%.2X", unsigned(candidate.hardwareAddress[i]));
            text += pair;
        }
        return text;
    }
    return noAdapterAddress;
}

} // namespace platform
