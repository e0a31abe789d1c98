// Whether a printer answers on its web port.
#ifndef TOLVAST_HTTPPROBE_H
#define TOLVAST_HTTPPROBE_H

namespace tolvast {

// A TCP connection to port 80 of `host` is made within 4 seconds. With
// `resolveNames` the host may be a name; otherwise only a dotted IPv4
// address is taken.
bool HttpPortReachable(const char* host, bool resolveNames);

}  // namespace tolvast

#endif
