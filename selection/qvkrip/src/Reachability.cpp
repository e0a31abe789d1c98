/*
 * Answers whether a host name or a dotted IPv4 address can be reached, by asking
 * SystemConfiguration for its flags and judging both cases with one rule. A failed or skipped
 * check counts as unreachable.
 */
#include <qvkrip/Reachability.h>

#include <SystemConfiguration/SCNetwork.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace QV::SNMP_Printing {

namespace {
bool Reachable(bool checked, SCNetworkConnectionFlags flags) {
  // A target that still needs a connection to be set up counts as unreachable even with the
  // reachable flag set.
  return checked && (flags & kSCNetworkFlagsReachable) != 0 && (flags & kSCNetworkFlagsConnectionRequired) == 0;
}
}  // namespace

bool networkTestHostReachable(const char* name) {
  SCNetworkConnectionFlags flags = 0;
  bool checked = name != nullptr && SCNetworkCheckReachabilityByName(name, &flags);
  return Reachable(checked, flags);
}

bool networkTestAddressReachable(const char* address) {
  in_addr parsed{};
  // inet_pton returns 1 only for valid dotted text, so host names and IPv6 addresses yield false.
  if (address == nullptr || ::inet_pton(AF_INET, address, &parsed) != 1) return false;
  sockaddr_in socket{};
  socket.sin_family = AF_INET;
  socket.sin_port = htons(80);
  socket.sin_addr = parsed;
  SCNetworkConnectionFlags flags = 0;
  bool checked = SCNetworkCheckReachabilityByAddress(reinterpret_cast<const sockaddr*>(&socket), sizeof socket, &flags);
  return Reachable(checked, flags);
}

}  // namespace QV::SNMP_Printing
