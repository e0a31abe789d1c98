// URLs: adding and replacing percent escapes in strings.
#include <CoreFoundation/CFURL.h>

#include "CFStringInternal.h"
#include "CFURLInternal.h"

#include <algorithm>

using cfstring::Get;

namespace {

// Rewrites strings between raw characters and percent escapes, with each escaped byte written as
// "%" and two hex digits. Adding walks the UTF-16 units and encodes the characters that may not
// stand as they are. Replacing gathers a run of neighbouring escapes into bytes, decodes them, and
// then emits either the decoded text or the original escapes, depending on the set to leave. Both
// directions build a separate output and return null once a piece cannot be converted, so a caller
// never gets a half-converted string.
bool Contains(const __CFString* set, UniChar c) {
  return set != nullptr && std::find(set->units.begin(), set->units.end(), c) != set->units.end();
}

// Gives -1 for anything but a hex digit, which is how the replacing loop detects a malformed
// escape; both letter cases are accepted.
int HexValue(UniChar c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsUTF8Encoding(CFStringEncoding e) { return e == kCFStringEncodingUTF8; }

// Bytes in one character starting with lead byte b, for the escape's encoding.
size_t CharacterBytes(UInt8 b, CFStringEncoding encoding) {
  // Outside UTF-8 each byte is taken as a whole character. For UTF-8 the lead byte gives the
  // length, and 0 marks bytes that cannot start a character: continuation bytes 0x80 to 0xBF,
  // 0xC0, 0xC1 and those above 0xF4.
  if (!IsUTF8Encoding(encoding)) return 1;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

}  // namespace

extern "C" {

CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                    CFStringRef charactersToLeaveUnescaped,
                                                    CFStringRef legalURLCharactersToBeEscaped,
                                                    CFStringEncoding encoding) {
  const __CFString* s = Get(originalString);
  if (s == nullptr || !cfstring::IsKnownEncoding(encoding)) return nullptr;
  const __CFString* keep = Get(charactersToLeaveUnescaped);
  const __CFString* escape = Get(legalURLCharactersToBeEscaped);
  static const char kHex[] = "0123456789ABCDEF";
  __CFUnits out;
  out.reserve(s->units.size());
  const CFIndex length = static_cast<CFIndex>(s->units.size());
  for (CFIndex i = 0; i < length;) {
    UniChar c = s->units[static_cast<size_t>(i)];
    // A surrogate pair has to be encoded as one character, so a high surrogate with a unit after
    // it is offered to the encoder as two units.
    bool high = c >= 0xD800 && c <= 0xDBFF && i + 1 < length;
    CFIndex count = high ? 2 : 1;
    // The keep set is tested first and wins: a character found in both sets is copied unescaped.
    if (Contains(keep, c) || (__CFURLIsLegalCharacter(c) && !Contains(escape, c))) {
      out.push_back(c);
      ++i;
      continue;
    }
    UInt8 bytes[8];
    CFIndex used = 0;
    // Two counts come back: units consumed, which advances i, and bytes produced, which drives the
    // escape loop. In UTF-8, U+00E9 consumes one unit and yields C3 A9, written as "%C3%A9".
    CFIndex converted = cfstring::Encode(s->units.data() + i, count, encoding, 0, false, bytes, sizeof bytes, &used);
    if (converted == 0) return nullptr;  // the character has no form in the encoding
    for (CFIndex k = 0; k < used; ++k) {
      out.push_back('%');
      out.push_back(static_cast<UniChar>(kHex[bytes[k] >> 4]));
      out.push_back(static_cast<UniChar>(kHex[bytes[k] & 0xF]));
    }
    i += converted;
  }
  return cfstring::NewString(false, std::move(out));
}

CFStringRef CFURLCreateStringByReplacingPercentEscapesUsingEncoding(CFAllocatorRef allocator, CFStringRef origString,
                                                                    CFStringRef charsToLeaveEscaped,
                                                                    CFStringEncoding encoding) {
  const __CFString* s = Get(origString);
  if (s == nullptr || !cfstring::IsKnownEncoding(encoding)) return nullptr;
  const __CFString* leave = Get(charsToLeaveEscaped);
  // This returns before any escape is looked at, so malformed escapes pass through in the copy.
  if (leave == nullptr) return CFStringCreateCopy(allocator, origString);  // nothing to replace
  const __CFUnits& u = s->units;
  const size_t n = u.size();
  // Decides whether bytes can be split into characters one by one. Otherwise a run is decoded as a
  // whole, since character boundaries inside it are not known here.
  const bool per_character = IsUTF8Encoding(encoding) || cfstring::IsASCIICompatible(encoding);
  __CFUnits out;
  out.reserve(n);
  for (size_t i = 0; i < n;) {
    if (u[i] != '%') {
      out.push_back(u[i++]);
      continue;
    }
    // A run of escapes: read its bytes.
    size_t run_start = i;
    std::vector<UInt8> bytes;
    while (i < n && u[i] == '%') {
      // For "%4", i is 0 and n is 2, so 0 + 2 >= 2 rejects it; "%41" has n of 3 and passes.
      if (i + 2 >= n) return nullptr;  // "%" without two digits after it
      int hi = HexValue(u[i + 1]), lo = HexValue(u[i + 2]);
      if (hi < 0 || lo < 0) return nullptr;
      bytes.push_back(static_cast<UInt8>(hi << 4 | lo));
      i += 3;
    }
    if (!per_character) {
      __CFUnits decoded;
      if (!cfstring::Decode(bytes.data(), static_cast<CFIndex>(bytes.size()), encoding, false, &decoded))
        return nullptr;
      // With no boundaries to go by, one character to leave keeps the entire run escaped.
      bool keep = std::any_of(decoded.begin(), decoded.end(), [leave](UniChar c) { return Contains(leave, c); });
      if (keep)
        out.insert(out.end(), u.begin() + static_cast<long>(run_start), u.begin() + static_cast<long>(i));
      else
        out.insert(out.end(), decoded.begin(), decoded.end());
      continue;
    }
    // One character at a time, so a character to leave escaped keeps its own escapes.
    for (size_t b = 0; b < bytes.size();) {
      size_t size = CharacterBytes(bytes[b], encoding);
      // A character must be complete within its run: "%E2%82" followed by plain text has a lead
      // byte asking for 3 bytes but only 2 present, so the call fails.
      if (size == 0 || b + size > bytes.size()) return nullptr;
      __CFUnits decoded;
      if (!cfstring::Decode(bytes.data() + b, static_cast<CFIndex>(size), encoding, false, &decoded)) return nullptr;
      bool keep = std::any_of(decoded.begin(), decoded.end(), [leave](UniChar c) { return Contains(leave, c); });
      if (keep) {
        // Each byte took three units in the source, so byte b starts at run_start + 3 * b. In
        // "x%41%2F" the run starts at 1, and byte 1 maps to index 4, the "%" of "%2F". Copying
        // from the source also preserves the case of the hex digits.
        auto from = u.begin() + static_cast<long>(run_start + 3 * b);
        out.insert(out.end(), from, from + static_cast<long>(3 * size));
      } else {
        out.insert(out.end(), decoded.begin(), decoded.end());
      }
      b += size;
    }
  }
  return cfstring::NewString(false, std::move(out));
}

CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                       CFStringRef charactersToLeaveEscaped) {
  return CFURLCreateStringByReplacingPercentEscapesUsingEncoding(allocator, originalString, charactersToLeaveEscaped,
                                                                 kCFStringEncodingUTF8);
}

}  // extern "C"
