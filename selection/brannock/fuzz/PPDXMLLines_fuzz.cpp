// PPD bytes from outside: the "*%XML:" address list is extracted within the
// bytes, never longer than them, and parsed like a queue's entry.
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "PPDXMLLines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  if (!brannock::ExtractPPDXMLLines(reinterpret_cast<const char*>(data), size, &text)) return 0;
  if (text.size() > size) __builtin_trap();
  CFDataRef bytes =
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
  if (bytes == nullptr) return 0;
  CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, bytes, kCFPropertyListImmutable, nullptr, nullptr);
  if (plist != nullptr) CFRelease(plist);
  CFRelease(bytes);
  return 0;
}
