// The bounded property-list reader on a file: the first two bytes of the
// input give the cap, the rest is the file. What is read is within the cap,
// a dictionary where one is asked for, and every refusal carries an error.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const CFIndex cap = static_cast<CFIndex>(data[0] << 8 | data[1]);
  data += 2;
  size -= 2;
  static const int fd = memfd_create("plist", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);

  CFErrorRef rawError = nullptr;
  TRVCFOwner<CFPropertyListRef> list(
      CFPropertyListCreateWithFile(path.c_str(), cap, kCFPropertyListMutableContainers, &rawError));
  TRVCFOwner<CFErrorRef> error(rawError);
  Check((list.get() == nullptr) != (error.get() == nullptr));
  if (list.get() != nullptr) Check(static_cast<CFIndex>(size) <= cap);
  if (static_cast<CFIndex>(size) > cap) Check(list.get() == nullptr);

  rawError = nullptr;
  TRVCFOwner<CFDictionaryRef> dictionary(CFPropertyListCreateDictionaryWithFile(path.c_str(), cap, &rawError));
  TRVCFOwner<CFErrorRef> dictionaryError(rawError);
  Check((dictionary.get() == nullptr) != (dictionaryError.get() == nullptr));
  if (dictionary.get() != nullptr) {
    Check(CFGetTypeID(dictionary) == CFDictionaryGetTypeID());
    // Every typed read answers its type or nothing.
    const CFIndex count = CFDictionaryGetCount(dictionary);
    if (count > 0 && count < 64) {
      const void* keys[64];
      CFDictionaryGetKeysAndValues(dictionary, keys, nullptr);
      for (CFIndex i = 0; i < count; ++i) {
        const auto key = static_cast<CFStringRef>(keys[i]);
        if (CFTypeRef s = CFDictionaryGetString(dictionary, key)) Check(CFGetTypeID(s) == CFStringGetTypeID());
        if (CFTypeRef n = CFDictionaryGetNumber(dictionary, key)) Check(CFGetTypeID(n) == CFNumberGetTypeID());
        if (CFTypeRef b = CFDictionaryGetBoolean(dictionary, key)) Check(CFGetTypeID(b) == CFBooleanGetTypeID());
        if (CFTypeRef a = CFDictionaryGetArray(dictionary, key)) Check(CFGetTypeID(a) == CFArrayGetTypeID());
        if (CFTypeRef d = CFDictionaryGetDictionary(dictionary, key)) Check(CFGetTypeID(d) == CFDictionaryGetTypeID());
      }
    }
  }
  // The same bytes at hand read as the file does when the file is within the cap.
  if (size > 0 && static_cast<CFIndex>(size) <= cap) {
    TRVCFOwner<CFDictionaryRef> fromBytes(
        CFPropertyListCreateDictionaryWithBytes(data, static_cast<CFIndex>(size), nullptr));
    Check((fromBytes.get() == nullptr) == (dictionary.get() == nullptr));
  }
  return 0;
}
