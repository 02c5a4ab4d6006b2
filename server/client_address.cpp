/*
 * Derives the key submissions are counted under and picks the client out of an X-Forwarded-For
 * value, using inet_pton to tell IPv4 from IPv6 text.
 */
#include "server/client_address.h"

#include <arpa/inet.h>

#include <cstdio>

std::string submissionLimitKey(const std::string& address)
{
    in6_addr v6{};
    // Anything that is not IPv6 text, IPv4 included, is returned unchanged.
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return address;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
        return text;
    }
    char prefix[64];
    // The first eight bytes as four zero-padded groups: 2001:db8:1:2::5 becomes
    // "2001:0db8:0001:0002::/64".
    std::snprintf(prefix, sizeof prefix, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", v6.s6_addr[0], v6.s6_addr[1],
                  v6.s6_addr[2], v6.s6_addr[3], v6.s6_addr[4], v6.s6_addr[5], v6.s6_addr[6], v6.s6_addr[7]);
    return prefix;
}

std::string forwardedClient(const std::string& forwardedFor)
{
    size_t comma = forwardedFor.rfind(',');
    // Without a comma the whole value is the last entry; only blanks and tabs are trimmed.
    std::string last = forwardedFor.substr(comma == std::string::npos ? 0 : comma + 1);
    size_t first = last.find_first_not_of(" \t");
    size_t end = last.find_last_not_of(" \t");
    if (first == std::string::npos)
        return {};
    last = last.substr(first, end - first + 1);
    in6_addr v6{};
    in_addr v4{};
    if (inet_pton(AF_INET, last.c_str(), &v4) == 1 || inet_pton(AF_INET6, last.c_str(), &v6) == 1)
        return last;
    return {};
}
