// Host names and socket addresses, both ways, and the system's protocol and
// service databases. A socket address is the system's record as raw bytes:
// copies and comparisons take exactly its length.
#ifndef TRV_USBACCESS_NAMERESOLUTION_H
#define TRV_USBACCESS_NAMERESOLUTION_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace si {

using SocketAddress = std::vector<std::uint8_t>;

// The first IPv4 answer, else the first IPv6 one; a numeric host is tried
// before the name service.
std::optional<SocketAddress> ResolveName(const char* hostName);
// Mode 1 asks for a real host name first; every mode falls back to the
// numeric form. Link-local IPv6 texts carry "%" and their interface name.
std::optional<std::string> NameOfAddress(const SocketAddress& address, int mode);
// 0 when unknown.
int ProtocolNumber(const char* name);
// In host byte order; 0 when unknown. A protocol name that finds nothing is
// tried once more in lower case.
std::uint16_t ServicePort(const char* service, const char* protocol);

}  // namespace si

#endif
