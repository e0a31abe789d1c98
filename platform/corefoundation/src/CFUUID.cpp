// CFUUID: sixteen bytes, equal by value.
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFUUID.h>

#include "CFRuntime.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

namespace {

using Bytes = std::array<UInt8, 16>;

// The bytes are set in the constructor and not written again here, which lets the constant table
// hand one object to many callers.
struct __CFUUIDObject final : __CFObject {
  explicit __CFUUIDObject(const Bytes& b) : __CFObject(kCFTypeIDUUID), bytes(b) {}
  bool Equal(const __CFObject* other) const override {
    // The type is tested before the cast, so comparing with another kind of object gives false
    // instead of reading bytes it does not have.
    return other->typeID == kCFTypeIDUUID && static_cast<const __CFUUIDObject*>(other)->bytes == bytes;
  }
  CFHashCode Hash() const override {
    // Every byte feeds the hash in order, so equal values hash alike; fourteen zero bytes followed
    // by 1 and 2 give 1 * 31 + 2 = 33. Overflow simply wraps.
    CFHashCode h = 0;
    for (UInt8 b : bytes)
      h = h * 31 + b;
    return h;
  }
  std::string Describe() const override {
    // 32 hex digits, 4 hyphens and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
  }
  Bytes bytes;
};

// Null and objects of another type both come back as nullptr, so callers need a single test.
const __CFUUIDObject* Cast(CFUUIDRef uuid) {
  return uuid && __CFObj(uuid)->typeID == kCFTypeIDUUID ? static_cast<const __CFUUIDObject*>(__CFObj(uuid)) : nullptr;
}

// The ref carries the address of the __CFObject base, hence the upcast before the
// reinterpret_cast.
CFUUIDRef Make(const Bytes& b) { return reinterpret_cast<CFUUIDRef>(static_cast<__CFObject*>(new __CFUUIDObject(b))); }

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

extern "C" {

CFTypeID CFUUIDGetTypeID(void) { return kCFTypeIDUUID; }

CFUUIDRef CFUUIDCreate(CFAllocatorRef) {
  static std::mutex lock;
  static std::random_device device;
  // One random_device serves all threads, and the standard does not promise that concurrent calls
  // on it are safe.
  std::lock_guard<std::mutex> hold(lock);
  Bytes b;
  for (UInt8& x : b)
    x = static_cast<UInt8>(device());
  // Marks a random (version 4) UUID: the high half of byte 6 becomes 4, so 0xAB turns into 0x4B.
  b[6] = static_cast<UInt8>((b[6] & 0x0F) | 0x40);
  // The top two bits become 10, the standard variant: 0xFF turns into 0xBF.
  b[8] = static_cast<UInt8>((b[8] & 0x3F) | 0x80);
  return Make(b);
}

CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef, CFStringRef uuidStr) {
  if (!uuidStr || CFStringGetLength(uuidStr) != 36) return nullptr;
  char text[40];
  if (!CFStringGetCString(uuidStr, text, sizeof text, kCFStringEncodingASCII)) return nullptr;
  Bytes b;
  std::size_t k = 0;
  // The groups between hyphens have even lengths, so a digit pair never straddles a hyphen and i +
  // 1 stays below 36. The 32 digits fill exactly sixteen bytes; "4F" gives 4 * 16 + 15 = 79.
  for (int i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return nullptr;
      ++i;
      continue;
    }
    int high = Hex(text[i]), low = Hex(text[i + 1]);
    if (high < 0 || low < 0) return nullptr;
    b[k++] = static_cast<UInt8>(high * 16 + low);
    i += 2;
  }
  return Make(b);
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes) {
  Bytes b;
  std::memcpy(b.data(), &bytes, 16);
  return Make(b);
}

CFUUIDRef CFUUIDCreateWithBytes(CFAllocatorRef, UInt8 b0, UInt8 b1, UInt8 b2, UInt8 b3, UInt8 b4, UInt8 b5, UInt8 b6,
                                UInt8 b7, UInt8 b8, UInt8 b9, UInt8 b10, UInt8 b11, UInt8 b12, UInt8 b13, UInt8 b14,
                                UInt8 b15) {
  return Make(Bytes{b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15});
}

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 b0, UInt8 b1, UInt8 b2, UInt8 b3, UInt8 b4, UInt8 b5,
                                         UInt8 b6, UInt8 b7, UInt8 b8, UInt8 b9, UInt8 b10, UInt8 b11, UInt8 b12,
                                         UInt8 b13, UInt8 b14, UInt8 b15) {
  static std::mutex lock;
  static auto* constants = new std::map<Bytes, CFUUIDRef>();  // lives as long as the process
  Bytes b{b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15};
  // Held across lookup and insertion, so two threads asking for the same bytes get the same
  // object.
  std::lock_guard<std::mutex> hold(lock);
  auto found = constants->find(b);
  if (found != constants->end()) return found->second;
  CFUUIDRef made = Make(b);
  // Later calls return this pointer without a retain, so it must outlast its callers' releases.
  __CFObj(made)->immortal = true;
  constants->emplace(b, made);
  return made;
}

CFStringRef CFUUIDCreateString(CFAllocatorRef alloc, CFUUIDRef uuid) {
  const __CFUUIDObject* u = Cast(uuid);
  if (!u) return nullptr;
  std::string text = u->Describe();
  return CFStringCreateWithCString(alloc, text.c_str(), kCFStringEncodingASCII);
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) {
  CFUUIDBytes out;
  // A null or foreign ref yields sixteen zero bytes, which looks the same as a UUID of all zeros.
  std::memset(&out, 0, sizeof out);
  if (const __CFUUIDObject* u = Cast(uuid)) std::memcpy(&out, u->bytes.data(), 16);
  return out;
}

}  // extern "C"
