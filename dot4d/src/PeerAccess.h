// Who may use the printer through the daemon: the same people who may
// already use it on this system without it. That is root, the members of
// the "lp" group, and whoever the printer's device node lets read and
// write it (its owner, group and mode, and its access-control list, where
// udev grants the user of the seat access).
#ifndef TRV_DOT4D_PEERACCESS_H
#define TRV_DOT4D_PEERACCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace dot4 {

struct Dot4Peer {
  uid_t uid = static_cast<uid_t>(-1);
  std::vector<gid_t> groups;  // the primary group first
};

// The process at the other end of a connected local socket, from the
// kernel's credentials; false when they cannot be had.
bool Dot4PeerOf(int fd, Dot4Peer* peer);
// Whether the file at `path` lets `peer` read and write it, by its mode
// and, where it has one, its POSIX access-control list.
bool Dot4NodeAdmits(const std::string& path, const Dot4Peer& peer);
// Root, the "lp" group, or `deviceNode` (empty: none) admits the peer.
bool Dot4PeerMayUsePrinter(const Dot4Peer& peer, const std::string& deviceNode);

}  // namespace dot4

#endif
