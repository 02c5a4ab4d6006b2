#include "platform/adapter_address.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using platform::NetworkInterface;

class GivenInterfaces final : public platform::NetworkInterfaces {
public:
    // Each case builds its own instance, so list() returns exactly that case's interfaces.
    explicit GivenInterfaces(std::vector<NetworkInterface> interfaces) : interfaces_(std::move(interfaces)) {}
    std::vector<NetworkInterface> list() const override { return interfaces_; }

private:
    std::vector<NetworkInterface> interfaces_;
};

const std::vector<uint8_t> ethernet{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};

} // namespace

TEST(AdapterAddress, TheFirstUpNonLoopbackAdapterWithAHardwareAddressIsTaken)
{
    struct Case {
        const char* what;
        std::vector<NetworkInterface> interfaces;
        const char* expected;
    };
    // Each interface is given as name, up, loopback, hardware bytes; "down adapter skipped" shows
    // that the second field is the up flag.
    const Case cases[] = {
        {"none at all", {}, "00-00-00-00-00-00"},
        {"loopback only", {{"lo", true, true, {0, 0, 0, 0, 0, 0}}}, "00-00-00-00-00-00"},
        {"down adapter skipped", {{"eth0", false, false, {1, 2, 3, 4, 5, 6}}, {"eth1", true, false, ethernet}},
         "00-1A-2B-3C-4D-5E"},
        {"tunnel without address skipped", {{"tun0", true, false, {}}, {"eth0", true, false, ethernet}},
         "00-1A-2B-3C-4D-5E"},
        {"loopback first", {{"lo", true, true, {0, 0, 0, 0, 0, 0}}, {"eth0", true, false, ethernet}},
         "00-1A-2B-3C-4D-5E"},
        {"first of two", {{"eth0", true, false, ethernet}, {"eth1", true, false, {0xff, 1, 2, 3, 4, 5}}},
         "00-1A-2B-3C-4D-5E"},
        {"eight bytes", {{"fw0", true, false, {0xde, 0xad, 0xbe, 0xef, 0, 1, 2, 0xab}}}, "DE-AD-BE-EF-00-01-02-AB"},
        {"five bytes too short", {{"x0", true, false, {1, 2, 3, 4, 5}}}, "00-00-00-00-00-00"},
        {"twenty bytes too long (InfiniBand)", {{"ib0", true, false, std::vector<uint8_t>(20, 0x11)}},
         "00-00-00-00-00-00"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(platform::readAdapterAddress(GivenInterfaces(item.interfaces)), item.expected) << item.what;
}

TEST(AdapterAddress, ThisMachineGivesAWellFormedAddress)
{
    const std::string address = platform::readAdapterAddress(platform::systemNetworkInterfaces());
    // The pattern allows six to eight pairs, the lengths the table accepts, and the all-zero
    // fallback matches it too.
    EXPECT_TRUE(std::regex_match(address, std::regex("[0-9A-F]{2}(-[0-9A-F]{2}){5,7}"))) << address;
    bool hasLoopback = false;
    for (const NetworkInterface& item : platform::systemNetworkInterfaces().list())
        hasLoopback = hasLoopback || item.loopback;
    EXPECT_TRUE(hasLoopback) << "getifaddrs lists the loopback interface on every Linux machine";
}
