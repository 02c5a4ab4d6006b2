#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One network interface as the system lists it.
struct NetworkInterface {
    std::string name;
    bool up = false;
    bool loopback = false;
    std::vector<uint8_t> hardwareAddress;
};

// The machine's network interfaces, in the system's order; tests give their own.
class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    virtual std::vector<NetworkInterface> list() const = 0;
};

// getifaddrs' link-layer (AF_PACKET) entries.
NetworkInterfaces& systemNetworkInterfaces();

inline constexpr const char* noAdapterAddress = "00-00-00-00-00-00";

// The hardware address of the first interface that is up, not loopback and has
// a 6- to 8-byte address, as upper-case hex pairs joined by "-"
// ("00-1A-2B-3C-4D-5E"); noAdapterAddress when there is none. Tunnels and
// other interfaces without such an address are passed over, so that the
// answer names a real adapter whenever the machine has one.
std::string readAdapterAddress(const NetworkInterfaces& interfaces);

} // namespace platform
