/*
 * Sorts the fixed 102-byte request into one of four kinds: a socket number wins over the name, an
 * empty name asks for the list, and a name must decode as UTF-8.
 */
#include "ClientRequest.h"

#include <CoreFoundation/CoreFoundation.h>

#include <cstring>

namespace dot4 {
namespace {

bool ValidUTF8(const std::string& text) {
  CFStringRef decoded = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
  if (!decoded) return false;
  CFRelease(decoded);
  return true;
}

}  // namespace

Dot4ClientRequest Dot4ReadClientRequest(const std::uint8_t (&request)[kRequestSize]) {
  Dot4ClientRequest read;
  // Bytes 0x00 0x05 ask for socket 5; 0x01 0x05 do too, since only the low byte is kept.
  const auto socket = static_cast<std::uint16_t>(request[100] << 8 | request[101]);
  if (socket != 0xFFFF) {
    read.kind = Dot4ClientRequest::Kind::socket;
    read.socket = static_cast<std::uint8_t>(socket & 0xFF);
    return read;
  }
  const auto* name = reinterpret_cast<const char*>(request);
  // Stops at 99, so an unterminated name cannot run on into the socket bytes.
  read.service.assign(name, strnlen(name, 99));
  if (read.service.empty()) {
    read.kind = Dot4ClientRequest::Kind::list;
  } else if (ValidUTF8(read.service)) {
    read.kind = Dot4ClientRequest::Kind::service;
  } else {
    read.service.clear();
    read.kind = Dot4ClientRequest::Kind::invalid;
  }
  return read;
}

}  // namespace dot4
