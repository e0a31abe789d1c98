/*
 * Builds socket paths from names the device reports and checks the folder that holds them.
 * Dot4SafeName walks a name one UTF-8 sequence at a time, and Dot4SocketPrefix applies it to each
 * part before Dot4SocketPath adds the folder and process id. Dot4SocketPath does not clean its
 * prefix again.
 */
#include "SocketName.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dot4 {
namespace {

// The length of the UTF-8 sequence at `at` and its code point; 1 and a
// value the caller drops for a byte that starts no valid sequence.
std::size_t Decode(const std::string& text, std::size_t at, char32_t* point) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) {
    *point = 0;
    return 1;
  }
  // The mask strips the length bits from the lead byte. For C3 A9 the length is 2, C3 & 1F gives
  // 3, and 3 << 6 | 29 (hex) gives E9.
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) {
      *point = 0;
      return 1;
    }
    value = value << 6 | (next & 0x3F);
  }
  *point = value;
  return length;
}

bool Printable(char32_t point) { return point >= 0x20 && !(point >= 0x7F && point <= 0x9F); }

}  // namespace

std::string Dot4SafeName(std::string name) {
  std::string kept;
  for (std::size_t at = 0; at < name.size();) {
    char32_t point = 0;
    const std::size_t length = Decode(name, at, &point);
    if (Printable(point)) kept.append(name, at, length);
    at += length;
  }
  std::replace(kept.begin(), kept.end(), '/', '-');
  // Searches from the start after each removal, so longer runs shrink too: "...." becomes empty
  // and "..." becomes ".".
  for (std::size_t at = kept.find(".."); at != std::string::npos; at = kept.find(".."))
    kept.erase(at, 2);
  return kept;
}

std::string Dot4SocketPrefix(const std::string& manufacturer, const std::string& model, const std::string& serial) {
  return Dot4SafeName(manufacturer) + "_" + Dot4SafeName(model) + "_" + Dot4SafeName(serial);
}

std::string Dot4SocketPath(const std::string& prefix, pid_t pid) {
  return std::string(kDot4SocketFolder) + "/" + prefix + "_QV-COMMAND_" +
         std::to_string(static_cast<unsigned long>(pid));
}

std::string Dot4PrepareSocketFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0755) == 0) {
    chmod(folder.c_str(), 0755);  // whatever the file-creation mask
  } else if (errno != EEXIST) {
    return folder + ": " + std::strerror(errno);
  }
  struct stat info;
  // lstat does not follow a symbolic link, so a link to a folder is refused as not being one. An
  // existing folder passes the same checks as a new one.
  if (lstat(folder.c_str(), &info) != 0) return folder + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
  if (info.st_uid != geteuid()) return folder + " belongs to user " + std::to_string(info.st_uid);
  if (info.st_mode & (S_IWGRP | S_IWOTH)) return folder + " may be written by others";
  return {};
}

}  // namespace dot4
