// The connected socket of a print connection.
#ifndef QVKRIP_SRC_TCPSOCKET_H
#define QVKRIP_SRC_TCPSOCKET_H

#include <string>

namespace QV::SNMP_Printing {

// An IPv4 TCP socket with address reuse, bound to any local address and
// port, connected to `host` (a dotted address, else the first IPv4 address
// of the name) at `port`; -1 when a step fails (nothing is left open).
int OpenTCPSocket(const std::string& host, int port);

// Writes every byte, blocking; false (errno set) when a write fails. Never
// raises SIGPIPE.
bool SendAll(int socket, const void* data, size_t length);

}  // namespace QV::SNMP_Printing

#endif
