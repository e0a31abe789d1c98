// The hexadecimal reader: one byte per pair of characters, and the bytes
// it reads write back to digits that read the same bytes.
#include <Core/DMHelpers.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFStringRef text = CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size), kCFStringEncodingUTF8, false);
  if (!text) return 0;
  CFDataRef bytes = DMStringExtension::dataFromHexadecimalRepresentation(text);
  const CFIndex characters = CFStringGetLength(text);
  CFRelease(text);
  if (!bytes) return 0;
  if (CFDataGetLength(bytes) != characters / 2) std::abort();
  CFStringRef digits = ADMDataExtension::hexadecimalRepresentationString(bytes);
  CFDataRef back = DMStringExtension::dataFromHexadecimalRepresentation(digits);
  if (!back || !CFEqual(back, bytes)) std::abort();
  CFRelease(back);
  CFRelease(digits);
  CFRelease(bytes);
  return 0;
}
