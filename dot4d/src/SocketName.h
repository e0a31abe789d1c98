// The daemon's local socket is named after its printer, in a folder of
// root's that nobody else may write:
// /run/trvdot4d/<manufacturer>_<model>_<serial>_QV-COMMAND_<pid>. The
// names come from the device, so they are made safe first: "/" becomes "-"
// (as the daemon finder maps it), ".." is removed and only printable
// characters stay (no control character of ASCII or Latin-1), so the path
// stays a plain name in the folder.
#ifndef TRV_DOT4D_SOCKETNAME_H
#define TRV_DOT4D_SOCKETNAME_H

#include <string>
#include <sys/types.h>

namespace dot4 {

inline constexpr const char* kDot4SocketFolder = "/run/trvdot4d";

std::string Dot4SafeName(std::string name);
// "<manufacturer>_<model>_<serial>", each made safe.
std::string Dot4SocketPrefix(const std::string& manufacturer, const std::string& model, const std::string& serial);
std::string Dot4SocketPath(const std::string& prefix, pid_t pid);
// Makes the socket folder (root's, 0755) when it is missing. An empty
// answer when it is fit; otherwise what is wrong with it: not a folder of
// this user, or one others may write.
std::string Dot4PrepareSocketFolder(const std::string& folder = kDot4SocketFolder);

}  // namespace dot4

#endif
