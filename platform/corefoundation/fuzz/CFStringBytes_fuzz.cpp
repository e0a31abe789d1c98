// Fuzz target: strings made from arbitrary bytes in every encoding, then
// converted, formatted, searched, escaped and changed.
//
// Input: byte 0 picks the encoding, byte 1 bit 0 the external-representation
// flag; the rest are the bytes.
#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Picks an encoding and a flag from the first two input bytes, decodes the rest into a string, and
// puts that string through conversion, formatting, searching, editing and percent escaping. Where
// two results must agree they are compared, and a mismatch stops the process with a trap, which
// the fuzzer records as a crash. Bytes that do not decode end the run early as an ordinary
// outcome. The entry point owns the string and lends it to Exercise, which releases the objects it
// makes itself.
const CFStringEncoding kEncodings[] = {
    kCFStringEncodingUTF8,     kCFStringEncodingASCII,         kCFStringEncodingISOLatin1,
    kCFStringEncodingMacRoman, kCFStringEncodingWindowsLatin1, kCFStringEncodingUTF16,
    kCFStringEncodingUTF16BE,  kCFStringEncodingUTF16LE,       kCFStringEncodingUTF32,
    kCFStringEncodingUTF32BE,  kCFStringEncodingUTF32LE,       kCFStringEncodingNextStepLatin,
};
// Byte 0 is reduced modulo this count, 12 now, so a value of 14 selects index 2, ISOLatin1. Adding
// or moving entries changes which encoding a saved input exercises.
constexpr size_t kEncodingCount = sizeof kEncodings / sizeof kEncodings[0];

// Unlike assert, this still fires in a build with NDEBUG defined.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Holds for encodings where one byte is one character, which the byte-for-byte comparison in
// Exercise relies on. A table entry not named here, NextStepLatin included, skips that comparison.
bool IsSingleByte(CFStringEncoding e) {
  return e == kCFStringEncodingISOLatin1 || e == kCFStringEncodingMacRoman || e == kCFStringEncodingWindowsLatin1 ||
         e == kCFStringEncodingASCII;
}

void Exercise(CFStringRef s, CFStringEncoding source, const uint8_t* bytes, size_t size, bool external) {
  const CFIndex length = CFStringGetLength(s);
  // Every encoding: counting and writing agree, and the loss byte converts everything.
  for (CFStringEncoding e : kEncodings) {
    CFIndex needed = 0;
    CFIndex counted = CFStringGetBytes(s, CFRangeMake(0, length), e, 0, false, nullptr, 0, &needed);
    // The extra byte keeps out.data() non-null when needed is 0, since a null buffer asks only for
    // a count. The second call is still given needed as its limit, so it must fit exactly.
    std::vector<UInt8> out(static_cast<size_t>(needed) + 1);
    CFIndex used = 0;
    CFIndex written = CFStringGetBytes(s, CFRangeMake(0, length), e, 0, false, out.data(), needed, &used);
    Check(counted == written && used == needed);
    if (CFStringIsEncodingAvailable(e)) {
      CFDataRef data = CFStringCreateExternalRepresentation(nullptr, s, e, '?');
      Check(data != nullptr);
      CFRelease(data);
    }
  }
  // 8-bit text reads back to the same bytes.
  if (IsSingleByte(source) && !external) {
    std::vector<UInt8> out(size + 1);
    CFIndex used = 0;
    // With no loss byte, conversion stops at the first character the encoding lacks, so a result
    // equal to length means that all of them went back.
    Check(CFStringGetBytes(s, CFRangeMake(0, length), source, 0, false, out.data(), static_cast<CFIndex>(size),
                           &used) == length);
    Check(static_cast<size_t>(used) == size && std::memcmp(out.data(), bytes, size) == 0);
  }
  // Formatting, with the string as argument.
  CFStringRef formatted = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("[%@|%10.3@|%d]"), s, s, 5);
  // The first %@ contributes the whole string and the fixed text with the number adds five more
  // characters, so length + 3 is a loose lower bound.
  Check(formatted != nullptr && CFStringGetLength(formatted) >= length + 3);
  CFStringRef description = CFCopyDescription(s);
  Check(description != nullptr);
  CFRelease(description);
  CFRelease(formatted);
  // Search and separation with a piece of the string itself.
  if (length > 0) {
    // From the middle, (length + 1) / 2 characters remain, so the piece always fits. Length 7
    // starts at 3 with 4 left and takes 3; length 6 starts at 3 with 3 left and takes 1.
    CFStringRef piece = CFStringCreateWithSubstring(nullptr, s, CFRangeMake(length / 2, (length + 1) / 2 > 3 ? 3 : 1));
    Check(piece != nullptr);
    Check(CFStringFind(s, piece, kCFCompareCaseInsensitive).location != kCFNotFound);
    CFArrayRef pieces = CFStringCreateArrayBySeparatingStrings(nullptr, s, piece);
    // The piece occurs at least once, so there are at least two parts, some perhaps empty: "abab"
    // split at "a" gives "", "b" and "b", which join back to "abab".
    Check(pieces != nullptr && CFArrayGetCount(pieces) >= 2);
    CFStringRef joined = CFStringCreateByCombiningStrings(nullptr, pieces, piece);
    Check(joined != nullptr && CFEqual(joined, s));
    CFRelease(joined);
    CFRelease(pieces);
    CFMutableStringRef changed = CFStringCreateMutableCopy(nullptr, 0, s);
    // The range is valid because the copy still has the original length here; the later edits work
    // on whatever length this leaves.
    CFStringFindAndReplace(changed, piece, CFSTR("%"), CFRangeMake(0, length), kCFCompareBackwards);
    CFStringUppercase(changed, nullptr);
    CFStringCapitalize(changed, nullptr);
    CFStringTrimWhitespace(changed);
    CFRelease(changed);
    CFRelease(piece);
  }
  // Percent escapes: escaping everything and replacing gives the text back when it is valid UTF-16.
  CFStringRef escaped = CFURLCreateStringByAddingPercentEscapes(nullptr, s, nullptr, CFSTR("%"), kCFStringEncodingUTF8);
  // The percent sign itself is escaped too, so a literal "%41" becomes "%2541" and reads back as
  // "%41" instead of "A".
  if (escaped != nullptr) {
    CFStringRef back = CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped, CFSTR(""));
    Check(back != nullptr && CFEqual(back, s));
    CFRelease(back);
    CFRelease(escaped);
  }
  // The raw string may hold malformed escapes, so a null result is accepted here.
  CFStringRef unescaped = CFURLCreateStringByReplacingPercentEscapes(nullptr, s, CFSTR(""));
  if (unescaped != nullptr) CFRelease(unescaped);
  (void)CFStringGetIntValue(s);
  (void)CFStringGetDoubleValue(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both header bytes must exist before they are read; an input of exactly two bytes goes on with
  // empty text.
  if (size < 2) return 0;
  const CFStringEncoding encoding = kEncodings[data[0] % kEncodingCount];
  const bool external = (data[1] & 1) != 0;
  const uint8_t* bytes = data + 2;
  const size_t length = size - 2;
  CFStringRef s = CFStringCreateWithBytes(nullptr, bytes, static_cast<CFIndex>(length), encoding, external);
  if (s == nullptr) return 0;
  Exercise(s, encoding, bytes, length, external);
  CFRelease(s);
  return 0;
}
