// A socket held by value, and an IPv4 address value.
#ifndef QVKRIP_NETWORKVALUES_H
#define QVKRIP_NETWORKVALUES_H

#include <cstdint>
#include <ostream>

namespace QV::SNMP_Printing {

// One socket descriptor, -1 for none; closed (shut down both ways first)
// by close() and at destruction.
class SocketMgr {
 public:
  SocketMgr() = default;
  ~SocketMgr() { close(); }
  SocketMgr(const SocketMgr&) = delete;
  SocketMgr& operator=(const SocketMgr&) = delete;
  int get() const { return socket_; }
  void set(int socket) { socket_ = socket; }
  void close();

 private:
  int socket_ = -1;
};

// The address in host order (first octet in the top byte); kind 1 is IPv4.
struct IPAddress {
  std::uint32_t address = 0;
  std::uint32_t kind = 1;
};
// "a.b.c.d".
std::ostream& operator<<(std::ostream& out, const IPAddress& address);

}  // namespace QV::SNMP_Printing

#endif
