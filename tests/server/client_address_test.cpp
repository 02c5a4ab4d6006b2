/*
 * Tests two helpers that name a submitting client. submissionLimitKey keeps an IPv4 address as it
 * is, unwraps an IPv4-mapped IPv6 address, and reduces any other IPv6 address to its first four
 * groups, written in full with "::/64" after them. forwardedClient believes only the last
 * X-Forwarded-For entry, trimmed of blanks, and gives an empty string when that entry is not an
 * address.
 */
#include "server/client_address.h"

#include <gtest/gtest.h>

// Any host part within one /64 maps to the same key. Text that is not an address, such as "-",
// comes back unchanged.
TEST(SubmissionLimitKey, CountsAnIpv6ClientByItsSlash64)
{
    const struct {
        const char* address;
        const char* key;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2:aaaa::1", "2001:0db8:0001:0002::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:0db8:0001:0002::/64"},
        {"2001:db8:1:3::1", "2001:0db8:0001:0003::/64"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"::1", "0000:0000:0000:0000::/64"},
        {"-", "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(submissionLimitKey(c.address), c.key) << c.address;
}

// If the last entry does not parse, the result is empty even when an earlier entry is a valid
// address.
TEST(ForwardedClient, TakesTheEntryTheProxyAdded)
{
    const struct {
        const char* header;
        const char* client;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        // The client may send its own X-Forwarded-For; the proxy appends the
        // address it saw, and only that one is believed.
        {"10.9.9.9, 192.0.2.7", "192.0.2.7"},
        {"forged, 2001:db8::5", "2001:db8::5"},
        {" 192.0.2.7 ", "192.0.2.7"},
        {"192.0.2.7, not-an-address", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(forwardedClient(c.header), c.client) << c.header;
}
