// This computer's address on the local network.
#ifndef PRINTERSELECTOR_LOCALADDRESS_H
#define PRINTERSELECTOR_LOCALADDRESS_H

#include <ifaddrs.h>

#include <optional>
#include <string>

namespace selector {

// The first IPv4 address of an interface that is up and not the loopback.
std::optional<std::string> LocalIPAddress();
// The same over a given interface list (as getifaddrs answers it).
std::optional<std::string> FirstIPv4Address(const ifaddrs* interfaces);

}  // namespace selector

#endif
