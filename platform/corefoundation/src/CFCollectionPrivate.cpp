/*
 * Supplies the retain and release callbacks for collections, the upkeep of their hash-to-position
 * index and the text helpers for their descriptions.
 */
#include "CFCollectionPrivate.h"

#include "CFRuntime.h"

#include <CoreFoundation/CFString.h>

#include <cstdio>

const void* __CFTypeCollectionRetain(CFAllocatorRef allocator, const void* value) { return CFRetain(value); }

void __CFTypeCollectionRelease(CFAllocatorRef allocator, const void* value) { CFRelease(value); }

const void* __CFCopyStringCollectionRetain(CFAllocatorRef allocator, const void* value) {
  // Copying protects the collection from later changes to a mutable string the caller still holds.
  if (CFGetTypeID(value) == CFStringGetTypeID()) return CFStringCreateCopy(allocator, static_cast<CFStringRef>(value));
  return CFRetain(value);
}

void __CFCollectionIndexErase(std::unordered_multimap<CFHashCode, size_t>& index, size_t at) {
  // Visits the whole index, since positions are not its keys. Erasing 1 from positions 0, 1, 2
  // leaves 0 and 1.
  for (auto it = index.begin(); it != index.end();) {
    if (it->second == at) {
      it = index.erase(it);
      continue;
    }
    if (it->second > at) --it->second;
    ++it;
  }
}

std::string __CFDescribeElement(const void* value, CFStringRef (*copyDescription)(const void*)) {
  if (copyDescription != nullptr && value != nullptr) {
    CFStringRef text = copyDescription(value);
    if (text != nullptr) {
      std::string result = __CFStringToUTF8(text);
      CFRelease(text);
      return result;
    }
  }
  // Also reached when the callback returns null.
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
