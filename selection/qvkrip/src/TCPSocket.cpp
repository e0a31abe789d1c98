/*
 * Opens the blocking sockets behind the print connections and writes whole buffers to them,
 * keeping no state between calls. The caller owns the returned descriptor and must close it.
 */
#include "TCPSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace QV::SNMP_Printing {

int OpenTCPSocket(const std::string& host, int port) {
  // Checked before the narrowing below, where 65537 would become port 1.
  if (port < 0 || port > 65535) return -1;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<std::uint16_t>(port));
  // A dotted address needs no name lookup; anything else goes to the resolver.
  if (::inet_pton(AF_INET, host.c_str(), &peer.sin_addr) != 1) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return -1;
    peer.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
  }
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  int on = 1;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
      ::connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    // close() may overwrite errno, so the cause of the failure is kept across it.
    int error = errno;
    ::close(s);
    errno = error;
    return -1;
  }
  return s;
}

bool SendAll(int socket, const void* data, size_t length) {
  auto bytes = static_cast<const char*>(data);
  while (length > 0) {
    // May write only a part: 4 of 10 bytes leaves 6 for the next pass.
    ssize_t n = ::send(socket, bytes, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace QV::SNMP_Printing
