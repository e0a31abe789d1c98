// The base64 reader: never fails hard, and what it reads writes back to a
// text that reads the same bytes again.
#include <Core/DMHelpers.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFStringRef text = CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size), kCFStringEncodingUTF8, false);
  if (!text) return 0;
  CFDataRef bytes = DMStringExtension::dataDecodedWithBase64(text);
  CFRelease(text);
  if (!bytes) return 0;
  if (CFDataGetLength(bytes) * 4 > static_cast<CFIndex>(size) * 3 + 3) std::abort();
  CFStringRef again = ADMDataExtension::base64String(bytes);
  CFDataRef back = DMStringExtension::dataDecodedWithBase64(again);
  if (!back || !CFEqual(back, bytes)) std::abort();
  CFRelease(back);
  CFRelease(again);
  CFRelease(bytes);
  return 0;
}
