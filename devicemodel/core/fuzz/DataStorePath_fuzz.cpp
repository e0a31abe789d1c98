// The data-store path reader: the keys it reads, written back as a path,
// read as the same keys.
#include <Core/DMHelpers.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFStringRef path = CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size), kCFStringEncodingUTF8, false);
  if (!path) return 0;
  CFArrayRef keys = DMDataStoreStringExtension::dataStoreKeyList(path);
  if (CFStringRef domain = DMDataStoreStringExtension::dataStoreDomainName(path)) CFRelease(domain);
  CFRelease(path);
  if (!keys) return 0;
  CFStringRef rebuilt = DMDataStoreStringExtension::stringByConvertingToDataStoreDomainName(CFSTR("D"));
  for (CFIndex i = 0; i < CFArrayGetCount(keys); ++i) {
    CFStringRef longer = DMDataStoreStringExtension::stringByAppendingDataStorePathComponent(
        rebuilt, static_cast<CFStringRef>(CFArrayGetValueAtIndex(keys, i)));
    CFRelease(rebuilt);
    rebuilt = longer;
  }
  CFArrayRef again = DMDataStoreStringExtension::dataStoreKeyList(rebuilt);
  if (!again || !CFEqual(again, keys)) std::abort();
  CFRelease(again);
  CFRelease(rebuilt);
  CFRelease(keys);
  return 0;
}
