// Hexadecimal forms of bytes and texts, and keys as file names.
#include <Core/DMHelpers.h>

#include <CoreFoundation/TRVCFOwner.h>

#include "support/DMText.h"

#include <vector>

namespace {

// Besides the space, this takes tab through carriage return, the next-line control and the
// no-break space.
bool Skipped(UniChar c) { return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0; }

int DigitValue(UniChar c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pair read as a hexadecimal number: white space first, then digits up
// to the first other character; -1 when no digit follows.
int ReadPair(UniChar first, UniChar second) {
  UniChar pair[2] = {first, second};
  int i = 0;
  while (i < 2 && Skipped(pair[i]))
    ++i;
  // Kept at -1 until a digit is seen, so that "no digit" differs from zero: "00" gives 0, "4G"
  // gives 4, " 7" gives 7 and "G4" gives -1.
  int value = -1;
  for (; i < 2; ++i) {
    int digit = DigitValue(pair[i]);
    if (digit < 0) break;
    value = (value < 0 ? 0 : value) * 16 + digit;
  }
  return value < 0 ? -1 : (value & 0xFF);
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  // The unsigned type keeps both table indexes within 0 to 15; a negative char would shift to a
  // negative index.
  for (unsigned char b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace

namespace ADMDataExtension {

CFStringRef hexadecimalRepresentationString(CFDataRef data) {
  return data ? dmcore::NewString(Hex(dmcore::Bytes(data))) : nullptr;
}

}  // namespace ADMDataExtension

namespace DMStringExtension {

CFStringRef hexadecimalRepresentationString(CFStringRef text) {
  std::string bytes;
  // NULL for a null text or one that UTF-8 cannot express, while an empty text gives an empty
  // string.
  return dmcore::UTF8(text, bytes) ? dmcore::NewString(Hex(bytes)) : nullptr;
}

CFDataRef dataFromHexadecimalRepresentation(CFStringRef text) {
  if (!text) return nullptr;
  const CFIndex length = CFStringGetLength(text);
  std::vector<UniChar> chars(static_cast<size_t>(length));
  CFStringGetCharacters(text, CFRangeMake(0, length), chars.data());
  std::string bytes;
  bytes.reserve(chars.size() / 2);
  // Pairs are taken at fixed positions, so white space uses up a place in its pair and is not
  // skipped between pairs. An odd last character is ignored: "4A5" gives the single byte 4A.
  for (size_t i = 0; i + 1 < chars.size(); i += 2) {
    int value = ReadPair(chars[i], chars[i + 1]);
    // One pair without a leading digit rejects the whole text; the bytes read so far are dropped.
    if (value < 0) return nullptr;
    bytes += static_cast<char>(value);
  }
  return dmcore::NewData(bytes);
}

CFStringRef stringFromHexadecimalRepresentation(CFStringRef text) {
  TRVCFOwner<CFDataRef> data(dataFromHexadecimalRepresentation(text));
  // NULL also when the decoded bytes are not valid UTF-8, even though every pair was readable.
  return data ? dmcore::NewString(dmcore::Bytes(data)) : nullptr;
}

CFStringRef treatKeyStringAsFileName(CFStringRef key) {
  // The hexadecimal form of an empty key would be an empty file name. The underscore is not a
  // hexadecimal digit, so no other key can produce it.
  if (key && CFStringGetLength(key) == 0) return CFSTR("_");
  return hexadecimalRepresentationString(key);
}

CFStringRef treatFileNameStringAsKey(CFStringRef fileName) {
  // Undoes the special name that treatKeyStringAsFileName gives to the empty key.
  if (fileName && CFStringCompare(fileName, CFSTR("_"), 0) == kCFCompareEqualTo) return CFSTR("");
  return stringFromHexadecimalRepresentation(fileName);
}

}  // namespace DMStringExtension
