#pragma once
#include <string>

// The key one client's submissions are counted under: an IPv4 address as it
// is, an IPv6 address by its /64 prefix (one home or one machine is handed a
// whole /64 and can pick any address in it), an IPv4-mapped IPv6 address as
// its IPv4 address.
std::string submissionLimitKey(const std::string& address);

// The client a trusted proxy names: the last entry of X-Forwarded-For (the one
// the proxy itself added; entries before it are the client's own say), or
// empty when that entry is no IP address.
std::string forwardedClient(const std::string& forwardedFor);
