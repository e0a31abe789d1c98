// This computer's address on the local network, and that network.
#ifndef PRINTERSELECTOR_LOCALADDRESS_H
#define PRINTERSELECTOR_LOCALADDRESS_H

#include <ifaddrs.h>

#include <cstdint>
#include <optional>
#include <string>

namespace selector {

// An IPv4 address and its network's mask, both in host order.
struct LocalNetwork {
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
};

// The first IPv4 address of an interface that is up and not the loopback.
std::optional<std::string> LocalIPAddress();
// The same over a given interface list (as getifaddrs answers it).
std::optional<std::string> FirstIPv4Address(const ifaddrs* interfaces);
// The address of such an interface with its mask (a missing mask counts
// as /24): the first whose network holds other hosts, else the first.
std::optional<LocalNetwork> LocalIPv4Network();
std::optional<LocalNetwork> FirstIPv4Network(const ifaddrs* interfaces);

// Dotted text of a host-order address.
std::string DottedAddress(std::uint32_t address);

}  // namespace selector

#endif
