// Reachability as a route: connecting a UDP socket asks the routing table
// and sends nothing.
#include <SystemConfiguration/SCNetwork.h>

#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

bool SCNetworkCheckReachabilityByAddress(const struct sockaddr* address, socklen_t addressLength,
                                         SCNetworkConnectionFlags* flags) {
  // The length is checked before the family is read, so that the read stays inside the caller's
  // buffer.
  if (address == nullptr || flags == nullptr || addressLength < sizeof(sockaddr_in)) return false;
  if (address->sa_family != AF_INET && address->sa_family != AF_INET6) return false;
  *flags = 0;
  int s = ::socket(address->sa_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  // A failed connect leaves the flags at 0 and the function still returns true: the check was made
  // and found no route.
  if (::connect(s, address, addressLength) == 0) *flags = kSCNetworkFlagsReachable;
  ::close(s);
  return true;
}

bool SCNetworkCheckReachabilityByName(const char* nodename, SCNetworkConnectionFlags* flags) {
  if (nodename == nullptr || flags == nullptr) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  // The port only completes the address, as nothing is sent to it. On failure `*flags` is left
  // unwritten.
  if (::getaddrinfo(nodename, "80", &hints, &found) != 0 || found == nullptr) return false;
  // The address lies inside `found`, so the list is freed only after the check.
  bool checked = SCNetworkCheckReachabilityByAddress(found->ai_addr, found->ai_addrlen, flags);
  ::freeaddrinfo(found);
  return checked;
}
