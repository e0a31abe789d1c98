/*
 * Finds this computer's IPv4 address and network from the system's interface list. The functions
 * that take a list only walk it and leave its ownership to the caller; the Local ones fetch a
 * list, run the same walk over it and free it. Addresses and masks are kept in host byte order, so
 * that callers can do arithmetic on them.
 */
#include "PrinterSelector/LocalAddress.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace selector {

namespace {

const ifaddrs* FirstIPv4Interface(const ifaddrs* interfaces)
{
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before the family.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        return i;
    }
    return nullptr;
}

template <typename Answer>
std::optional<Answer> OverInterfaces(std::optional<Answer> (*of)(const ifaddrs*))
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return std::nullopt;
    std::optional<Answer> answer = of(interfaces);
    // The answer holds copies and no pointer into the list, so it stays valid after this.
    freeifaddrs(interfaces);
    return answer;
}

}  // namespace

std::string DottedAddress(std::uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    const in_addr network{htonl(address)};
    inet_ntop(AF_INET, &network, text, sizeof text);
    return text;
}

std::optional<std::string> FirstIPv4Address(const ifaddrs* interfaces)
{
    const std::optional<LocalNetwork> network = FirstIPv4Network(interfaces);
    if (!network)
        return std::nullopt;
    return DottedAddress(network->address);
}

std::optional<LocalNetwork> FirstIPv4Network(const ifaddrs* interfaces)
{
    // The first address whose network holds other hosts (not a /31 or
    // /32), else the first address.
    std::optional<LocalNetwork> first;
    for (const ifaddrs* i = FirstIPv4Interface(interfaces); i; i = FirstIPv4Interface(i->ifa_next)) {
        LocalNetwork network;
        network.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        // Stands in as a /24 when the interface gives no IPv4 netmask.
        network.mask = 0xFFFFFF00u;
        if (i->ifa_netmask && i->ifa_netmask->sa_family == AF_INET)
            network.mask = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
        // The inverted mask is the highest host number: 3 for a /30, which is accepted, 1 for a
        // /31 and 0 for a /32.
        if (~network.mask >= 3)
            return network;
        if (!first)
            first = network;
    }
    return first;
}

std::optional<std::string> LocalIPAddress()
{
    return OverInterfaces<std::string>(FirstIPv4Address);
}

std::optional<LocalNetwork> LocalIPv4Network()
{
    return OverInterfaces<LocalNetwork>(FirstIPv4Network);
}

}  // namespace selector
