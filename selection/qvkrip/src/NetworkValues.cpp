/*
 * Closes a manager's socket once, setting it to -1 so that repeated calls do nothing, and prints
 * host-order addresses, 0x0A000001 as 10.0.0.1.
 */
#include <qvkrip/NetworkValues.h>

#include <sys/socket.h>
#include <unistd.h>

namespace QV::SNMP_Printing {

void SocketMgr::close() {
  if (socket_ == -1) return;
  ::shutdown(socket_, SHUT_RDWR);
  ::close(socket_);
  socket_ = -1;
}

std::ostream& operator<<(std::ostream& out, const IPAddress& a) {
  return out << (a.address >> 24) << '.' << (a.address >> 16 & 0xFF) << '.' << (a.address >> 8 & 0xFF) << '.'
             << (a.address & 0xFF);
}

}  // namespace QV::SNMP_Printing
