#include "CFCollectionPrivate.h"

#include "CFRuntime.h"

#include <cstdio>

const void* __CFTypeCollectionRetain(CFAllocatorRef allocator, const void* value) { return CFRetain(value); }

void __CFTypeCollectionRelease(CFAllocatorRef allocator, const void* value) { CFRelease(value); }

std::string __CFDescribeElement(const void* value, CFStringRef (*copyDescription)(const void*)) {
  if (copyDescription != nullptr && value != nullptr) {
    CFStringRef text = copyDescription(value);
    if (text != nullptr) {
      std::string result = __CFStringToUTF8(text);
      CFRelease(text);
      return result;
    }
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "<%p>", value);
  return buf;
}

std::string __CFIndentFollowingLines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '\n') out += "    ";
  }
  return out;
}
