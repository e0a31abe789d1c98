// Private: the string object and the helpers shared by the string sources.
//
// A string holds UTF-16 units in its own storage. An immutable string made
// from 8-bit text also keeps that text, so CFStringGetCStringPtr can lend it;
// the text never changes while the string lives.
#ifndef TRV_COREFOUNDATION_CFSTRINGINTERNAL_H
#define TRV_COREFOUNDATION_CFSTRINGINTERNAL_H

#include <CoreFoundation/CFString.h>

#include "CFRuntime.h"

#include <string>
#include <vector>

using __CFUnits = std::vector<UniChar>;

struct __CFString final : __CFObject {
  explicit __CFString(bool mutable_string) : __CFObject(kCFTypeIDString), isMutable(mutable_string) {}
  ~__CFString() override;

  bool Equal(const __CFObject* other) const override;
  CFHashCode Hash() const override;
  std::string Describe() const override;

  const bool isMutable;
  __CFUnits units;

  // 8-bit text the string was made from (immutable strings only), lent by
  // CFStringGetCStringPtr for its encoding, or for any ASCII-compatible
  // encoding when the text is pure ASCII.
  bool hasCText = false;
  bool cTextIsASCII = false;
  CFStringEncoding cTextEncoding = kCFStringEncodingInvalidId;
  std::string cText;

  // Caller storage handed over by a NoCopy creation with a freeing
  // deallocator; freed with the string.
  void* adoptedStorage = nullptr;
};

namespace cfstring {

inline const __CFString* Get(CFStringRef s) { return __CFCast<const __CFString>(s, kCFTypeIDString); }
// The string when it may be changed: null for null, other types and immutable strings.
inline __CFString* GetMutable(CFMutableStringRef s) {
  __CFString* str = __CFCast<__CFString>(s, kCFTypeIDString);
  return str && str->isMutable ? str : nullptr;
}

// New strings (count 1).
__CFString* NewString(bool mutable_string, __CFUnits units);
inline CFStringRef Ref(__CFString* s) { return s; }

// Clamps a range to [0, length]; false when the range is invalid.
bool ClampRange(CFRange range, CFIndex length, CFRange* out);

// Encodings.
bool IsKnownEncoding(CFStringEncoding encoding);
// Decodes bytes; false on bytes that are not valid in the encoding.
bool Decode(const UInt8* bytes, CFIndex length, CFStringEncoding encoding, bool external_representation,
            __CFUnits* out);
// Encodes units as CFStringGetBytes describes; answers units converted.
CFIndex Encode(const UniChar* units, CFIndex count, CFStringEncoding encoding, UInt8 loss_byte,
               bool external_representation, UInt8* buffer, CFIndex max_length, CFIndex* used_length);
bool IsASCIICompatible(CFStringEncoding encoding);

// Appends a code point as one unit or a surrogate pair; a value that is no
// code point (a surrogate, past U+10FFFF) appends U+FFFD.
void AppendCodePoint(UTF32Char code_point, __CFUnits* out);

// UTF-8 helpers. ToUTF8 writes U+FFFD for a lone surrogate.
std::string ToUTF8(const UniChar* units, size_t count);
bool FromUTF8(const char* text, size_t length, __CFUnits* out);
// Decodes UTF-8, or reads the bytes as ISO Latin 1 when they are not UTF-8.
__CFUnits FromUTF8OrLatin1(const char* text, size_t length);

// Simple one-to-one case mappings, independent of the process locale.
UniChar ToUpper(UniChar c);
UniChar ToLower(UniChar c);
inline UniChar Fold(UniChar c) { return ToLower(ToUpper(c)); }

// An ASCII digit '0' to '9' (numbers, formats and numeric comparison read
// no other digits).
inline bool IsDigit(UniChar c) { return c >= '0' && c <= '9'; }

bool IsWhitespace(UniChar c);

}  // namespace cfstring

#endif
