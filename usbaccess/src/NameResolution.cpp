/*
 * Turns host names into raw socket address records and back, and looks up protocol and service
 * numbers. The address functions work on local data without a lock. The two database lookups share
 * the address helper lock, because the C library may return its entries in static storage that the
 * next call overwrites.
 */
#include "NameResolution.h"

#include "Locks.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>

namespace si {
namespace {

addrinfo* Lookup(const char* hostName, bool numericOnly) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
  addrinfo* answers = nullptr;
  if (getaddrinfo(hostName, nullptr, &hints, &answers) != 0) return nullptr;
  return answers;
}

SocketAddress Bytes(const addrinfo* answer) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(answer->ai_addr);
  return SocketAddress(bytes, bytes + answer->ai_addrlen);
}

bool IsLinkLocal(const sockaddr_in6& address) {
  // The mask keeps the top two bits of the second byte, so FE80 to FEBF match: 0xBF & 0xC0 gives
  // 0x80, while 0xC0 & 0xC0 does not.
  return address.sin6_addr.s6_addr[0] == 0xFE && (address.sin6_addr.s6_addr[1] & 0xC0) == 0x80;
}

}  // namespace

std::optional<SocketAddress> ResolveName(const char* hostName) {
  if (!hostName) return std::nullopt;
  // The numeric try needs no name server, so a literal address is answered without waiting for
  // one.
  addrinfo* answers = Lookup(hostName, true);
  if (!answers) answers = Lookup(hostName, false);
  if (!answers) return std::nullopt;
  std::optional<SocketAddress> found;
  // Family is the outer loop, so IPv6 is considered only after the whole list has shown no IPv4
  // record, whatever order the resolver gave.
  for (int family : {AF_INET, AF_INET6}) {
    for (const addrinfo* a = answers; a && !found; a = a->ai_next) {
      if (a->ai_family == family && a->ai_addr) found = Bytes(a);
    }
  }
  freeaddrinfo(answers);
  return found;
}

std::optional<std::string> NameOfAddress(const SocketAddress& address, int mode) {
  if (address.size() < sizeof(sa_family_t)) return std::nullopt;
  sockaddr_storage storage{};
  if (address.size() > sizeof storage) return std::nullopt;
  // The copy gives the raw bytes the alignment that the sockaddr casts below need.
  std::memcpy(&storage, address.data(), address.size());
  const auto* record = reinterpret_cast<const sockaddr*>(&storage);
  const auto length = static_cast<socklen_t>(address.size());
  char host[1025];
  if (mode == 1 && getnameinfo(record, length, host, sizeof host, nullptr, 0, NI_NAMEREQD) == 0) {
    return std::string(host);
  }
  if (getnameinfo(record, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) return std::nullopt;
  std::string text(host);
  if (storage.ss_family == AF_INET6 && address.size() >= sizeof(sockaddr_in6)) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(storage);
    char interface[IF_NAMESIZE];
    // The system may already have written the scope, so the suffix is added only when no "%" is
    // present.
    if (IsLinkLocal(v6) && text.find('%') == std::string::npos && if_indextoname(v6.sin6_scope_id, interface)) {
      text += '%';
      text += interface;
    }
  }
  return text;
}

int ProtocolNumber(const char* name) {
  if (!name) return 0;
  LockHolder hold(AddressHelperLock());
  const protoent* entry = getprotobyname(name);
  return entry ? entry->p_proto : 0;
}

std::uint16_t ServicePort(const char* service, const char* protocol) {
  if (!service) return 0;
  LockHolder hold(AddressHelperLock());
  const servent* entry = getservbyname(service, protocol);
  if (!entry && protocol) {
    std::string lower(protocol);
    for (char& c : lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    entry = getservbyname(service, lower.c_str());
  }
  // The entry is read while the lock is still held; its port is in network byte order.
  return entry ? ntohs(static_cast<std::uint16_t>(entry->s_port)) : 0;
}

}  // namespace si
