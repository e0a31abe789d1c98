#include "PeerAccess.h"

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace dot4 {
namespace {

// The kernel's form of an access-control list: a 4-byte version (2), then
// entries of a 16-bit tag, 16-bit permissions and a 32-bit id, little-endian.
constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20;
constexpr unsigned kReadWrite = 6;

struct AclEntry {
  std::uint16_t tag, permissions;
  std::uint32_t id;
};

std::uint32_t Little(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = value << 8 | p[i];
  return value;
}

// The node's list; empty when it has none (its mode alone decides).
std::vector<AclEntry> ReadAcl(const std::string& path) {
  unsigned char buffer[4 + 8 * 128];
  ssize_t size = getxattr(path.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
  std::vector<AclEntry> entries;
  if (size < 4 || (size - 4) % 8 != 0 || Little(buffer, 4) != kAclVersion) return entries;
  for (ssize_t at = 4; at < size; at += 8) {
    entries.push_back({static_cast<std::uint16_t>(Little(buffer + at, 2)),
                       static_cast<std::uint16_t>(Little(buffer + at + 2, 2)), Little(buffer + at + 4, 4)});
  }
  return entries;
}

bool InGroups(const Dot4Peer& peer, gid_t gid) {
  return std::find(peer.groups.begin(), peer.groups.end(), gid) != peer.groups.end();
}

bool Grants(unsigned permissions) { return (permissions & kReadWrite) == kReadWrite; }

}  // namespace

bool Dot4PeerOf(int fd, Dot4Peer* peer) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
    return false;
  }
  peer->uid = credentials.uid;
  peer->groups.assign(1, credentials.gid);
  std::vector<gid_t> more(64);
  for (;;) {
    length = static_cast<socklen_t>(more.size() * sizeof(gid_t));
    if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, more.data(), &length) == 0) break;
    if (errno == ENOPROTOOPT) return true;  // a kernel that tells only the primary group
    if (errno != ERANGE || length <= more.size() * sizeof(gid_t)) return false;
    more.resize(length / sizeof(gid_t));
  }
  peer->groups.insert(peer->groups.end(), more.begin(), more.begin() + length / sizeof(gid_t));
  return true;
}

bool Dot4NodeAdmits(const std::string& path, const Dot4Peer& peer) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0) return false;
  const std::vector<AclEntry> acl = ReadAcl(path);
  if (acl.empty()) {
    if (peer.uid == info.st_uid) return Grants(info.st_mode >> 6);
    if (InGroups(peer, info.st_gid)) return Grants(info.st_mode >> 3);
    return Grants(info.st_mode);
  }
  // The access check of POSIX access-control lists: the owner, then a
  // named user, then the groups (any one granting is enough), then others;
  // named users and every group are limited by the mask.
  unsigned mask = 7;
  for (const AclEntry& e : acl) {
    if (e.tag == kMask) mask = e.permissions;
  }
  if (peer.uid == info.st_uid) {
    for (const AclEntry& e : acl) {
      if (e.tag == kUserObj) return Grants(e.permissions);
    }
    return false;
  }
  for (const AclEntry& e : acl) {
    if (e.tag == kUser && e.id == peer.uid) return Grants(e.permissions & mask);
  }
  bool groupMatched = false;
  for (const AclEntry& e : acl) {
    const bool matches =
        (e.tag == kGroupObj && InGroups(peer, info.st_gid)) || (e.tag == kGroup && InGroups(peer, e.id));
    if (!matches) continue;
    if (Grants(e.permissions & mask)) return true;
    groupMatched = true;
  }
  if (groupMatched) return false;
  for (const AclEntry& e : acl) {
    if (e.tag == kOther) return Grants(e.permissions);
  }
  return false;
}

bool Dot4PeerMayUsePrinter(const Dot4Peer& peer, const std::string& deviceNode) {
  if (peer.uid == 0) return true;
  std::vector<char> buffer(4096);
  group entry{};
  group* found = nullptr;
  if (getgrnam_r("lp", &entry, buffer.data(), buffer.size(), &found) == 0 && found && InGroups(peer, found->gr_gid)) {
    return true;
  }
  return !deviceNode.empty() && Dot4NodeAdmits(deviceNode, peer);
}

}  // namespace dot4
