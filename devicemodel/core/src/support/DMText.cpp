/*
 * Converts between Core Foundation strings or data and byte strings, the common ground of the
 * helpers that hash, encode and write text. The functions share no state, and the references they
 * create belong to the caller. Null input yields empty bytes or, in the checked conversion, false.
 */
#include "support/DMText.h"

#include <Core/DMHelpers.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <CFStringText.h>

namespace dmcore {

bool UTF8(CFStringRef s, std::string& out) {
  out.clear();
  if (!s) return false;
  CFIndex length = CFStringGetLength(s);
  CFIndex size = 0;
  // Without a buffer this call only measures; the second call below fills the space. "é" has
  // length 1 but needs 2 bytes.
  CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, nullptr, 0, &size);
  out.resize(static_cast<size_t>(size));
  CFIndex used = 0;
  CFIndex converted = CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false,
                                       reinterpret_cast<UInt8*>(out.data()), size, &used);
  // With no substitute byte given, conversion stops at a character UTF-8 cannot express, such as
  // half a surrogate pair. `out` is not meaningful after false.
  if (converted != length) return false;
  out.resize(static_cast<size_t>(used));
  return true;
}

std::string UTF8(CFStringRef s) { return cftext::UTF8(s); }

CFStringRef NewString(const std::string& utf8) {
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(utf8.data()),
                                 static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
}

CFDataRef NewData(const std::string& bytes) {
  return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
}

std::string Bytes(CFDataRef data) {
  if (!data) return {};
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
}

std::string URLEncoded(const std::string& utf8) {
  TRVCFOwner<CFStringRef> s(NewString(utf8));
  if (!s) return {};
  TRVCFOwner<CFStringRef> encoded(DMStringExtension::stringByEncodingToURLNotation(s));
  return UTF8(encoded);
}

}  // namespace dmcore
