// Strings: conversion between UTF-16 units and bytes in the supported encodings.
#include <CoreFoundation/CFString.h>

#include "CFStringInternal.h"

#include <climits>
#include <cstring>

namespace {

// Converts text between UTF-16 units and bytes, and maps encodings to and from their names. Decode
// picks a path by encoding family: table lookup for the 8-bit ones, DecodeUTF8, DecodeUTF16 or
// DecodeUTF32. In the other direction, Encode and ToUTF8 loop over EncodeOne, which turns one
// character at a time into at most four bytes. The extern "C" functions resolve the string with
// Get and pass its units to Encode, judging success by how many units it consumed. The tables are
// constant, so the conversions share no changing state.
constexpr UniChar kReplacement = 0xFFFD;

// Upper halves (0x80-0xFF) of the 8-bit encodings.
constexpr UniChar kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// 0x80-0x9F of Windows Latin 1; the five unassigned bytes read as the C1
// control of the same value so that every byte survives a round trip.
constexpr UniChar kWindowsLatin1C1[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// These encodings use one byte per unit and agree with ASCII below 0x80, which is why
// SingleByteToUnit and UnitToSingleByte pass that range straight through.
bool IsSingleByte(CFStringEncoding e) {
  return e == kCFStringEncodingASCII || e == kCFStringEncodingISOLatin1 || e == kCFStringEncodingMacRoman ||
         e == kCFStringEncodingWindowsLatin1;
}
bool IsUTF16(CFStringEncoding e) {
  return e == kCFStringEncodingUTF16 || e == kCFStringEncodingUTF16BE || e == kCFStringEncodingUTF16LE;
}
bool IsUTF32(CFStringEncoding e) {
  return e == kCFStringEncodingUTF32 || e == kCFStringEncodingUTF32BE || e == kCFStringEncodingUTF32LE;
}
// Decides the byte order for plain UTF-16 and UTF-32, whose names do not fix one.
constexpr bool kHostBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

// ASCII also lands in the default case, but Decode rejects ASCII bytes from 0x80 up before calling
// this, so in that case only ISO Latin 1 reaches it with a high byte.
UniChar SingleByteToUnit(UInt8 b, CFStringEncoding e) {
  if (b < 0x80) return b;
  switch (e) {
    case kCFStringEncodingMacRoman:
      return kMacRomanHigh[b - 0x80];
    case kCFStringEncodingWindowsLatin1:
      // Windows Latin 1 differs from ISO Latin 1 only in 0x80-0x9F, so the table covers just those
      // 32 bytes: 0x80 reads as 0x20AC, while 0xE9 stays 0x00E9.
      return b < 0xA0 ? kWindowsLatin1C1[b - 0x80] : b;
    default:
      return b;  // ISO Latin 1
  }
}

// The byte for a unit in an 8-bit encoding; false when it has none.
bool UnitToSingleByte(UniChar u, CFStringEncoding e, UInt8* out) {
  if (u < 0x80) {
    *out = static_cast<UInt8>(u);
    return true;
  }
  switch (e) {
    case kCFStringEncodingASCII:
      return false;
    case kCFStringEncodingISOLatin1:
      if (u > 0xFF) return false;
      *out = static_cast<UInt8>(u);
      return true;
    case kCFStringEncodingWindowsLatin1:
      // This range maps to itself, mirroring SingleByteToUnit. Units 0x80-0x9F must go through the
      // table search instead: 0x0081 is found there, but 0x0080 is not, because byte 0x80 means
      // 0x20AC.
      if (u >= 0xA0 && u <= 0xFF) {
        *out = static_cast<UInt8>(u);
        return true;
      }
      for (int i = 0; i < 32; ++i)
        if (kWindowsLatin1C1[i] == u) {
          *out = static_cast<UInt8>(0x80 + i);
          return true;
        }
      return false;
    case kCFStringEncodingMacRoman:
      // Searches the decoding table backwards, so both directions stay in step when an entry
      // changes. For example, 0x00E9 sits at index 14 and gives byte 0x8E.
      for (int i = 0; i < 128; ++i)
        if (kMacRomanHigh[i] == u) {
          *out = static_cast<UInt8>(0x80 + i);
          return true;
        }
      return false;
    default:
      return false;
  }
}

bool IsHighSurrogate(UniChar u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(UniChar u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Strict UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool DecodeUTF8(const UInt8* p, size_t n, __CFUnits* out) {
  // Never more units than bytes: one allocation for the whole text.
  if (out) out->reserve(out->size() + n);
  // A null out only validates. On failure, out keeps whatever was decoded before the bad sequence,
  // so a caller that falls back to another reading has to clear it.
  size_t i = 0;
  while (i < n) {
    UInt8 b = p[i];
    if (b < 0x80) {
      if (out) out->push_back(b);
      ++i;
      continue;
    }
    size_t extra;
    UTF32Char cp, min;
    // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms of values
    // below 0x80. Bytes above 0xF4 would pass U+10FFFF, and 0x80-0xBF are continuation bytes that
    // cannot start a character.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // The sequence needs extra + 1 bytes, so a remainder equal to extra is already too short.
    // Checking here keeps the loop below from reading past the end.
    if (n - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      UInt8 c = p[i + k];
      if ((c & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
      cp = (cp << 6) | (c & 0x3F);
    }
    // The lead byte alone cannot rule out every bad value. E0 80 80 decodes to 0, below its
    // minimum of 0x800; F4 90 80 80 gives 0x110000; and ED A0 80 gives the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (out) cfstring::AppendCodePoint(cp, out);
    i += extra + 1;
  }
  return true;
}

// Surrogates are not checked for pairing: each pair of bytes becomes one unit as it stands, so an
// unpaired surrogate survives decoding. The only failure is an odd byte count.
bool DecodeUTF16(const UInt8* p, size_t n, CFStringEncoding e, bool external, __CFUnits* out) {
  if (n % 2 != 0) return false;
  bool big = e == kCFStringEncodingUTF16BE ? true : e == kCFStringEncodingUTF16LE ? false : kHostBigEndian;
  // A mark is looked for only when the encoding leaves the order open. Under UTF-16BE or UTF-16LE
  // the same bytes stay in the text as an ordinary unit. A mark overrides both the host order and
  // the external default.
  if (e == kCFStringEncodingUTF16) {
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
      big = true, p += 2, n -= 2;
    } else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
      big = false, p += 2, n -= 2;
    } else if (external) {
      big = true;  // an unmarked external representation is big-endian
    }
  }
  out->reserve(n / 2);
  for (size_t i = 0; i < n; i += 2)
    out->push_back(big ? static_cast<UniChar>(p[i] << 8 | p[i + 1]) : static_cast<UniChar>(p[i + 1] << 8 | p[i]));
  return true;
}

bool DecodeUTF32(const UInt8* p, size_t n, CFStringEncoding e, bool external, __CFUnits* out) {
  if (n % 4 != 0) return false;
  bool big = e == kCFStringEncodingUTF32BE ? true : e == kCFStringEncodingUTF32LE ? false : kHostBigEndian;
  // Follows the same order of precedence as DecodeUTF16: an explicit encoding, then a mark, then
  // big-endian for external data, then the host order.
  if (e == kCFStringEncodingUTF32) {
    if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF) {
      big = true, p += 4, n -= 4;
    } else if (n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0) {
      big = false, p += 4, n -= 4;
    } else if (external) {
      big = true;
    }
  }
  for (size_t i = 0; i < n; i += 4) {
    UTF32Char cp = big ? (UTF32Char(p[i]) << 24 | UTF32Char(p[i + 1]) << 16 | UTF32Char(p[i + 2]) << 8 | p[i + 3])
                       : (UTF32Char(p[i + 3]) << 24 | UTF32Char(p[i + 2]) << 16 | UTF32Char(p[i + 1]) << 8 | p[i]);
    // Refuses the whole input here, because AppendCodePoint would otherwise quietly turn the bad
    // value into U+FFFD and the caller would not learn of it.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    cfstring::AppendCodePoint(cp, out);
  }
  return true;
}

// Bytes of one character starting at units[i]: fills out (up to 4 bytes)
// and *consumed; false when the character has no form in the encoding.
bool EncodeOne(const UniChar* units, CFIndex count, CFIndex i, CFStringEncoding e, UInt8 out[4], int* length,
               CFIndex* consumed) {
  UniChar u = units[i];
  *consumed = 1;
  // The 8-bit encodings work on single units, so a surrogate pair is seen as two separate units,
  // neither of which has a byte.
  if (IsSingleByte(e)) {
    *length = 1;
    return UnitToSingleByte(u, e, out);
  }
  // Units are copied without looking at surrogates, so this branch cannot fail, and a pair is
  // written by two successive calls.
  if (IsUTF16(e)) {
    bool big = e == kCFStringEncodingUTF16BE ? true : e == kCFStringEncodingUTF16LE ? false : kHostBigEndian;
    out[big ? 0 : 1] = static_cast<UInt8>(u >> 8);
    out[big ? 1 : 0] = static_cast<UInt8>(u & 0xFF);
    *length = 2;
    return true;
  }
  UTF32Char cp = u;
  if (IsHighSurrogate(u)) {
    // UTF-8 and UTF-32 need the whole code point, so a high surrogate at the end of the units, or
    // before anything but a low one, has no form. *consumed is still 1 at this point.
    if (i + 1 >= count || !IsLowSurrogate(units[i + 1])) return false;
    // Reverses the split done in AppendCodePoint: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    cp = 0x10000 + ((UTF32Char(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
    *consumed = 2;
  } else if (IsLowSurrogate(u)) {
    return false;
  }
  if (IsUTF32(e)) {
    bool big = e == kCFStringEncodingUTF32BE ? true : e == kCFStringEncodingUTF32LE ? false : kHostBigEndian;
    // Takes the bytes from the most significant down and mirrors the index for little-endian, so
    // U+1F600 is 00 01 F6 00 in one order and 00 F6 01 00 in the other.
    for (int k = 0; k < 4; ++k)
      out[big ? k : 3 - k] = static_cast<UInt8>(cp >> (24 - 8 * k));
    *length = 4;
    return true;
  }
  // UTF-8
  if (cp < 0x80) {
    out[0] = static_cast<UInt8>(cp);
    *length = 1;
  } else if (cp < 0x800) {
    // The lead byte carries the top bits and each later byte six more: U+00E9 becomes C3 A9.
    out[0] = static_cast<UInt8>(0xC0 | (cp >> 6));
    out[1] = static_cast<UInt8>(0x80 | (cp & 0x3F));
    *length = 2;
  } else if (cp < 0x10000) {
    out[0] = static_cast<UInt8>(0xE0 | (cp >> 12));
    out[1] = static_cast<UInt8>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<UInt8>(0x80 | (cp & 0x3F));
    *length = 3;
  } else {
    // Only characters from a surrogate pair get here: U+1F600 becomes F0 9F 98 80.
    out[0] = static_cast<UInt8>(0xF0 | (cp >> 18));
    out[1] = static_cast<UInt8>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<UInt8>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<UInt8>(0x80 | (cp & 0x3F));
    *length = 4;
  }
  return true;
}

struct EncodingName {
  CFStringEncoding encoding;
  // Must be in lower case, since CFStringConvertIANACharSetNameToEncoding lowers its input before
  // comparing exactly.
  const char* iana;
  const char* display;
};

// Holds a row for each encoding that IsKnownEncoding accepts. An encoding added to one but not the
// other would convert without having a name, or have a name without converting.
constexpr EncodingName kEncodingNames[] = {
    {kCFStringEncodingUTF8, "utf-8", "Unicode (UTF-8)"},
    {kCFStringEncodingASCII, "us-ascii", "Western (ASCII)"},
    {kCFStringEncodingISOLatin1, "iso-8859-1", "Western (ISO Latin 1)"},
    {kCFStringEncodingMacRoman, "macintosh", "Western (Mac OS Roman)"},
    {kCFStringEncodingWindowsLatin1, "windows-1252", "Western (Windows Latin 1)"},
    {kCFStringEncodingUTF16, "utf-16", "Unicode (UTF-16)"},
    {kCFStringEncodingUTF16BE, "utf-16be", "Unicode (UTF-16BE)"},
    {kCFStringEncodingUTF16LE, "utf-16le", "Unicode (UTF-16LE)"},
    {kCFStringEncodingUTF32, "utf-32", "Unicode (UTF-32)"},
    {kCFStringEncodingUTF32BE, "utf-32be", "Unicode (UTF-32BE)"},
    {kCFStringEncodingUTF32LE, "utf-32le", "Unicode (UTF-32LE)"},
};

// Other names in common use, read but never answered.
constexpr struct {
  // Lower case as well, for the same exact comparison.
  const char* name;
  CFStringEncoding encoding;
} kEncodingAliases[] = {
    {"utf8", kCFStringEncodingUTF8},
    {"ascii", kCFStringEncodingASCII},
    {"us", kCFStringEncodingASCII},
    {"ansi_x3.4-1968", kCFStringEncodingASCII},
    {"iso_8859-1", kCFStringEncodingISOLatin1},
    {"latin1", kCFStringEncodingISOLatin1},
    {"l1", kCFStringEncodingISOLatin1},
    {"iso-latin-1", kCFStringEncodingISOLatin1},
    {"mac", kCFStringEncodingMacRoman},
    {"x-mac-roman", kCFStringEncodingMacRoman},
    {"macroman", kCFStringEncodingMacRoman},
    {"cp1252", kCFStringEncodingWindowsLatin1},
    {"utf16", kCFStringEncodingUTF16},
    {"utf-16be", kCFStringEncodingUTF16BE},
    {"utf32", kCFStringEncodingUTF32},
};

}  // namespace

namespace cfstring {

void AppendCodePoint(UTF32Char cp, __CFUnits* out) {
  // Values that are not characters become U+FFFD, so this cannot fail and does not add an unpaired
  // surrogate.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp >= 0x10000) {
    // Leaves a 20-bit number, split into two halves of ten bits: U+1F600 leaves 0xF600, whose
    // halves 0x3D and 0x200 give D83D DE00.
    cp -= 0x10000;
    out->push_back(static_cast<UniChar>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<UniChar>(0xDC00 + (cp & 0x3FF)));
  } else {
    out->push_back(static_cast<UniChar>(cp));
  }
}

bool IsKnownEncoding(CFStringEncoding encoding) {
  return encoding == kCFStringEncodingUTF8 || IsSingleByte(encoding) || IsUTF16(encoding) || IsUTF32(encoding);
}

// True where a byte below 0x80 stands for the ASCII character of that value. UTF-16 and UTF-32 do
// not qualify, as they spread 'A' over two or four bytes.
bool IsASCIICompatible(CFStringEncoding encoding) {
  return encoding == kCFStringEncodingUTF8 || IsSingleByte(encoding);
}

// Empties out first and succeeds with no units for empty input, even when bytes is null. After a
// failure out may hold the part decoded so far, so its content counts only when the result is
// true.
bool Decode(const UInt8* bytes, CFIndex length, CFStringEncoding encoding, bool external, __CFUnits* out) {
  out->clear();
  if (length < 0 || (bytes == nullptr && length > 0)) return false;
  size_t n = static_cast<size_t>(length);
  if (encoding == kCFStringEncodingUTF8) {
    // The byte-order mark of an external representation is not part of the text.
    if (external && n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes += 3, n -= 3;
    out->reserve(n);
    return DecodeUTF8(bytes, n, out);
  }
  if (IsSingleByte(encoding)) {
    out->reserve(n);
    for (size_t i = 0; i < n; ++i) {
      if (encoding == kCFStringEncodingASCII && bytes[i] >= 0x80) return false;
      out->push_back(SingleByteToUnit(bytes[i], encoding));
    }
    return true;
  }
  if (IsUTF16(encoding)) return DecodeUTF16(bytes, n, encoding, external, out);
  if (IsUTF32(encoding)) return DecodeUTF32(bytes, n, encoding, external, out);
  return false;
}

// Returns the number of units converted, not bytes; the byte count goes to *used_length. Callers
// compare the result with count to learn whether everything was converted. A null buffer measures:
// max_length is then ignored and the bytes are only counted.
CFIndex Encode(const UniChar* units, CFIndex count, CFStringEncoding encoding, UInt8 loss_byte, bool external,
               UInt8* buffer, CFIndex max_length, CFIndex* used_length) {
  CFIndex used = 0;
  CFIndex i = 0;
  if (!IsKnownEncoding(encoding)) {
    if (used_length) *used_length = 0;
    return 0;
  }
  if (external && (encoding == kCFStringEncodingUTF16 || encoding == kCFStringEncodingUTF32)) {
    // Byte-order mark in the order the units follow.
    UInt8 mark[4];
    int mark_length = encoding == kCFStringEncodingUTF16 ? 2 : 4;
    CFIndex dummy;
    const UniChar bom = 0xFEFF;
    // Encoding U+FEFF through EncodeOne puts the mark in the same byte order as the text that
    // follows: FF FE for UTF-16 on a little-endian host.
    EncodeOne(&bom, 1, 0, encoding, mark, &mark_length, &dummy);
    if (buffer != nullptr) {
      // Without room for the mark nothing is converted, since text without it could be read in the
      // wrong order.
      if (max_length < mark_length) {
        if (used_length) *used_length = 0;
        return 0;
      }
      std::memcpy(buffer, mark, static_cast<size_t>(mark_length));
    }
    used = mark_length;
  }
  while (i < count) {
    UInt8 bytes[4];
    int length = 0;
    CFIndex consumed = 1;
    if (!EncodeOne(units, count, i, encoding, bytes, &length, &consumed)) {
      // Unrepresentable: the loss byte stands in for the unit, or conversion stops here.
      if (loss_byte == 0) break;
      bytes[0] = loss_byte;
      length = 1;
      consumed = 1;
    }
    if (buffer != nullptr) {
      // Stops before a character that does not fit whole, so the buffer never ends inside one.
      // With three bytes left, a four-byte UTF-8 character is not started, and i still points at
      // its first unit.
      if (max_length - used < length) break;
      std::memcpy(buffer + used, bytes, static_cast<size_t>(length));
    }
    used += length;
    i += consumed;
  }
  if (used_length) *used_length = used;
  return i;
}

// Does not fail: each unpaired surrogate is written as U+FFFD, the bytes EF BF BD, and conversion
// goes on at the next unit.
std::string ToUTF8(const UniChar* units, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count;) {
    UInt8 bytes[4];
    int length = 0;
    CFIndex consumed = 1;
    if (!EncodeOne(units, static_cast<CFIndex>(count), static_cast<CFIndex>(i), kCFStringEncodingUTF8, bytes, &length,
                   &consumed)) {
      const UniChar replacement = kReplacement;
      EncodeOne(&replacement, 1, 0, kCFStringEncodingUTF8, bytes, &length, &consumed);
      consumed = 1;
    }
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    i += static_cast<size_t>(consumed);
  }
  return out;
}

// With a null out this only tells whether the text is strict UTF-8.
bool FromUTF8(const char* text, size_t length, __CFUnits* out) {
  if (out) out->clear();
  return DecodeUTF8(reinterpret_cast<const UInt8*>(text), length, out);
}

// One bad sequence makes the whole text read as ISO Latin 1, not just the bad bytes. The bytes
// "caf" followed by 0xE9 fail as UTF-8, because 0xE9 needs two more bytes, and then give four
// units ending in 0x00E9.
__CFUnits FromUTF8OrLatin1(const char* text, size_t length) {
  __CFUnits units;
  if (!FromUTF8(text, length, &units)) {
    // Drops the units decoded before the failure; otherwise the start of the text would appear
    // twice.
    units.clear();
    for (size_t i = 0; i < length; ++i)
      units.push_back(static_cast<UInt8>(text[i]));
  }
  return units;
}

}  // namespace cfstring

using cfstring::Get;

extern "C" {

CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen) {
  const __CFString* s = Get(theString);
  CFRange r;
  // *usedBufLen is set on this path too, so a caller may read it after any result.
  if (s == nullptr || !cfstring::ClampRange(range, static_cast<CFIndex>(s->units.size()), &r)) {
    if (usedBufLen) *usedBufLen = 0;
    return 0;
  }
  return cfstring::Encode(s->units.data() + r.location, r.length, encoding, lossByte, isExternalRepresentation, buffer,
                          buffer ? maxBufLen : 0, usedBufLen);
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  const __CFString* s = Get(theString);
  if (buffer == nullptr || bufferSize <= 0) return false;
  // Terminates the buffer before the string is checked, so a null string leaves an empty C string.
  buffer[0] = '\0';
  if (s == nullptr) return false;
  CFIndex length = static_cast<CFIndex>(s->units.size());
  CFIndex used = 0;
  // One byte is held back for the terminator, and the loss byte of 0 makes Encode stop at a
  // character with no form. Both problems show up as a short count below.
  CFIndex converted = cfstring::Encode(s->units.data(), length, encoding, 0, false, reinterpret_cast<UInt8*>(buffer),
                                       bufferSize - 1, &used);
  if (converted != length) {
    // Too small a buffer or a character without a form in the encoding.
    buffer[0] = '\0';
    return false;
  }
  buffer[used] = '\0';
  return true;
}

Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize,
                                CFStringEncoding encoding) {
  const __CFString* s = Get(theString);
  if (buffer == nullptr || bufferSize <= 0) return false;
  buffer[0] = 0;
  if (s == nullptr) return false;
  // The length goes in a single byte, so at most 255 bytes of text fit however large the buffer
  // is: a size of 300 gives 255, a size of 10 gives 9.
  CFIndex room = bufferSize - 1 < 255 ? bufferSize - 1 : 255;
  CFIndex length = static_cast<CFIndex>(s->units.size());
  CFIndex used = 0;
  CFIndex converted = cfstring::Encode(s->units.data(), length, encoding, 0, false, buffer + 1, room, &used);
  // Encode may have written some text by now, but the length byte is still 0 from above, so the
  // result reads as empty.
  if (converted != length) return false;
  buffer[0] = static_cast<UInt8>(used);
  return true;
}

CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef alloc, CFStringRef theString, CFStringEncoding encoding,
                                               UInt8 lossByte) {
  const __CFString* s = Get(theString);
  if (s == nullptr || !cfstring::IsKnownEncoding(encoding)) return nullptr;
  CFIndex length = static_cast<CFIndex>(s->units.size());
  CFIndex needed = 0;
  // The first pass only measures, including any byte-order mark. The second pass must use the same
  // arguments, or the size would not match.
  if (cfstring::Encode(s->units.data(), length, encoding, lossByte, true, nullptr, 0, &needed) != length)
    return nullptr;  // a character does not convert and there is no loss byte
  std::vector<UInt8> bytes(static_cast<size_t>(needed));
  CFIndex used = 0;
  cfstring::Encode(s->units.data(), length, encoding, lossByte, true, bytes.data(), needed, &used);
  return CFDataCreate(alloc, bytes.data(), used);
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  if (length < 0 || !cfstring::IsKnownEncoding(encoding)) return kCFNotFound;
  // Worst case for one unit: three bytes in UTF-8. A surrogate pair takes four bytes there but
  // counts as two units, so 3 * 2 still covers it.
  CFIndex factor = encoding == kCFStringEncodingUTF8 ? 3 : IsUTF16(encoding) ? 2 : IsUTF32(encoding) ? 4 : 1;
  // Divides before multiplying, so the product below cannot overflow.
  if (length > LONG_MAX / factor) return kCFNotFound;
  return length * factor;
}

CFStringEncoding CFStringGetSystemEncoding(void) {
  // Text on this system is UTF-8.
  return kCFStringEncodingUTF8;
}

// Answers with cTextEncoding only for an immutable string whose hasCText is set; a null string and
// all others get the UTF-16 answer.
CFStringEncoding CFStringGetFastestEncoding(CFStringRef theString) {
  const __CFString* s = Get(theString);
  if (s != nullptr && !s->isMutable && s->hasCText) return s->cTextEncoding;
  return kCFStringEncodingUnicode;
}

CFStringEncoding CFStringGetSmallestEncoding(CFStringRef theString) {
  const __CFString* s = Get(theString);
  if (s == nullptr) return kCFStringEncodingASCII;
  bool ascii = true;
  bool latin1 = true;
  // An empty string leaves both flags set and so counts as ASCII.
  for (UniChar u : s->units) {
    if (u >= 0x80) ascii = false;
    if (u > 0xFF) latin1 = false;
  }
  if (ascii) return kCFStringEncodingASCII;
  if (latin1) return kCFStringEncodingISOLatin1;
  CFIndex utf8 = 0;
  CFIndex length = static_cast<CFIndex>(s->units.size());
  // UTF-8 is chosen only if it takes no more than the two bytes per unit of UTF-16. "a" with
  // U+20AC needs 1 + 3 = 4 bytes against 4 and passes; U+20AC alone needs 3 against 2 and does
  // not. An unpaired surrogate stops Encode early, which also leads to UTF-16.
  if (cfstring::Encode(s->units.data(), length, kCFStringEncodingUTF8, 0, false, nullptr, 0, &utf8) == length &&
      utf8 <= length * 2)
    return kCFStringEncodingUTF8;
  return kCFStringEncodingUnicode;
}

Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding) { return cfstring::IsKnownEncoding(encoding); }

CFStringRef CFStringGetNameOfEncoding(CFStringEncoding encoding) {
  for (const EncodingName& e : kEncodingNames)
    if (e.encoding == encoding) return __CFStringMakeConstantString(e.display);
  return nullptr;
}

CFStringRef CFStringConvertEncodingToIANACharSetName(CFStringEncoding encoding) {
  for (const EncodingName& e : kEncodingNames)
    if (e.encoding == encoding) return __CFStringMakeConstantString(e.iana);
  return nullptr;
}

CFStringEncoding CFStringConvertIANACharSetNameToEncoding(CFStringRef theString) {
  if (Get(theString) == nullptr) return kCFStringEncodingInvalidId;
  std::string name = __CFStringToUTF8(theString);
  // Folds only A-Z, independent of the locale, so "UTF-8" matches "utf-8" and "Latin1" matches the
  // alias "latin1".
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const EncodingName& e : kEncodingNames)
    if (name == e.iana) return e.encoding;
  for (const auto& alias : kEncodingAliases)
    if (name == alias.name) return alias.encoding;
  return kCFStringEncodingInvalidId;
}

}  // extern "C"
