/*
 * Sends datagrams to one multicast group and receives the replies on the same UDP socket. open
 * resolves the group, prepares a socket on the local interface and stores the destination that
 * send uses, so it has to come first. hasData waits up to the receive timeout, and receive then
 * takes one datagram without blocking, together with its sender.
 */
#include <qvkrip/Multicast.h>

#include <qvkrip/Reachability.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace QV::SNMP_Printing {

void BSDMulticast::open(const std::string& group, unsigned port, int timeToLive) {
  if (!networkTestAddressReachable(group.c_str()) && !networkTestHostReachable(group.c_str()))
    throw HostNotAvailableException(group);
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, group.c_str(), &destination.sin_addr) != 1) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(group.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
      throw ThreadSafeException("Can't find host address!");
    destination.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
  }
  // Multicast addresses begin with the bits 1110, that is 224 to 239 in the first byte. 224 is
  // 0xE0, which leaves 0xE after the shift; 192 leaves 0xC and is refused.
  if ((ntohl(destination.sin_addr.s_addr) >> 28) != 0xE)
    throw ThreadSafeException("Address specified isn't for multicast!");

  // The new socket is set up in a local holder, so a throw on the way leaves socket_ and
  // destination_ as they were.
  SocketMgr fresh;
  fresh.set(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fresh.get() < 0) {
    fresh.set(-1);
    throw ThreadSafeException("Can't create socket!");
  }
  in_addr local{htonl(local_.address)};
  // The port stays zero, so the system picks a free one, and replies to a request come back to it.
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_addr = local;
  if (::bind(fresh.get(), reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0)
    throw ThreadSafeException("Can't bind socket!");
  unsigned char ttl = static_cast<unsigned char>(timeToLive);
  if (::setsockopt(fresh.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0)
    throw ThreadSafeException("Can't set multicast TTL on socket!");
  int receiveBuffer = 65536;
  if (::setsockopt(fresh.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0)
    throw ThreadSafeException("Can't set receive buffer size on socket!");
  timeval halfSecond{0, 500000};
  ::setsockopt(fresh.get(), SOL_SOCKET, SO_RCVTIMEO, &halfSecond, sizeof halfSecond);  // best effort
  if (local_.address != 0 && ::setsockopt(fresh.get(), IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local) != 0)
    throw ThreadSafeException("Can't set multicast interface on socket!");

  // With the setup complete, the old socket is closed and the descriptor moves over; setting fresh
  // to -1 leaves socket_ as its one holder.
  socket_.close();
  socket_.set(fresh.get());
  fresh.set(-1);
  destination_ = destination;
}

int BSDMulticast::send(const std::uint8_t* data, unsigned length) {
  ssize_t sent =
      ::sendto(socket_.get(), data, length, 0, reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
  if (sent < 0) throw ThreadSafeException("Couldn't send broadcast!");
  return static_cast<int>(sent);
}

bool BSDMulticast::hasData() {
  pollfd waiting{socket_.get(), POLLIN, 0};
  int ready;
  // A signal restarts the wait with the full timeout.
  do {
    ready = ::poll(&waiting, 1, static_cast<int>(receiveTimeout_));
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (waiting.revents & POLLIN) != 0;
}

std::uint16_t BSDMulticast::receive(std::uint8_t* buffer, unsigned size, unsigned& received, std::string& sender,
                                    std::uint16_t& senderPort) {
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  received = 0;
  // MSG_DONTWAIT covers a datagram that has gone since poll reported it: the call then answers 0
  // with received at 0 instead of blocking.
  ssize_t n = ::recvfrom(socket_.get(), buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    throw ThreadSafeException("Error reading from socket!");
  }
  received = static_cast<unsigned>(n);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
  sender = text;
  senderPort = ntohs(from.sin_port);
  return senderPort;
}

}  // namespace QV::SNMP_Printing
