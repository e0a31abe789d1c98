// The daemon's local socket is named after its printer:
// /tmp/<manufacturer>_<model>_<serial>_QV-COMMAND_<pid>. The names come
// from the device, so they are made safe first: "/" becomes "-" (as the
// daemon finder maps it) and zero bytes and ".." are removed, so the path
// stays a plain name in /tmp.
#ifndef TRV_DOT4D_SOCKETNAME_H
#define TRV_DOT4D_SOCKETNAME_H

#include <string>
#include <sys/types.h>

namespace dot4 {

std::string Dot4SafeName(std::string name);
// "<manufacturer>_<model>_<serial>", each made safe.
std::string Dot4SocketPrefix(const std::string& manufacturer, const std::string& model, const std::string& serial);
std::string Dot4SocketPath(const std::string& prefix, pid_t pid);

}  // namespace dot4

#endif
