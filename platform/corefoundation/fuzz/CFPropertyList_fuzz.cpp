// Property-list reader fuzz target: reads the input in every mutability,
// then drives the result through the writers, the deep copy and a re-read.
// A binary input that the direct reader reads must read the same through
// libplist.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include "../src/CFPropertyListPrivate.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void Describe(CFTypeRef value, std::string* out);

// Type, mutability and contents of a property list, with the mutability
// that CFEqual leaves out.
void Describe(CFTypeRef value, std::string* out) {
  const CFTypeID type = CFGetTypeID(value);
  *out += std::to_string(type);
  if (type == CFStringGetTypeID()) {
    CFMutableStringRef probe = static_cast<CFMutableStringRef>(const_cast<void*>(value));
    const CFIndex length = CFStringGetLength(probe);
    CFStringAppend(probe, CFSTR("?"));
    *out += CFStringGetLength(probe) != length ? "m" : "i";
    if (CFStringGetLength(probe) != length) CFStringDelete(probe, CFRangeMake(length, 1));
  } else if (type == CFArrayGetTypeID()) {
    CFMutableArrayRef probe = static_cast<CFMutableArrayRef>(const_cast<void*>(value));
    const CFIndex count = CFArrayGetCount(probe);
    CFArrayAppendValue(probe, kCFBooleanTrue);
    *out += CFArrayGetCount(probe) != count ? "m[" : "i[";
    if (CFArrayGetCount(probe) != count) CFArrayRemoveValueAtIndex(probe, count);
    for (CFIndex k = 0; k < count; ++k)
      Describe(CFArrayGetValueAtIndex(probe, k), out);
    *out += "]";
  } else if (type == CFDictionaryGetTypeID()) {
    const CFIndex count = CFDictionaryGetCount(static_cast<CFDictionaryRef>(value));
    std::unique_ptr<const void*[]> keys(new const void*[count]), values(new const void*[count]);
    CFDictionaryGetKeysAndValues(static_cast<CFDictionaryRef>(value), keys.get(), values.get());
    *out += "{";
    for (CFIndex k = 0; k < count; ++k) {
      Describe(keys[k], out);
      Describe(values[k], out);
    }
    *out += "}";
  }
  // Leaves only: a container's description holds its whole subtree, and
  // taking it at every level of a deep list costs the cube of the depth.
  if (type == CFArrayGetTypeID() || type == CFDictionaryGetTypeID()) return;
  TRVCFOwner<CFTypeRef> text{CFCopyDescription(value)};
  char buffer[64] = {};
  CFStringGetCString(static_cast<CFStringRef>(text.get()), buffer, sizeof buffer, kCFStringEncodingUTF8);
  *out += buffer;
  *out += ";";
}

// The objects of a property list and the depth of its nesting.
void Measure(CFTypeRef value, int depth, size_t* objects, int* deepest) {
  ++*objects;
  *deepest = std::max(*deepest, depth);
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFArrayGetTypeID()) {
    for (CFIndex k = 0, n = CFArrayGetCount(static_cast<CFArrayRef>(value)); k < n; ++k)
      Measure(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(value), k), depth + 1, objects, deepest);
  } else if (type == CFDictionaryGetTypeID()) {
    const CFIndex count = CFDictionaryGetCount(static_cast<CFDictionaryRef>(value));
    std::unique_ptr<const void*[]> values(new const void*[count]);
    CFDictionaryGetKeysAndValues(static_cast<CFDictionaryRef>(value), nullptr, values.get());
    for (CFIndex k = 0; k < count; ++k)
      Measure(values[k], depth + 1, objects, deepest);
  }
}

void CompareBinaryReaders(const uint8_t* bytes, size_t size, CFOptionFlags options) {
  TRVCFOwner<CFTypeRef> direct{__CFBinaryPlistReadDirect(bytes, size, options)};
  if (direct.get() == nullptr) return;
  std::string reason;
  TRVCFOwner<CFTypeRef> complete{__CFBinaryPlistReadComplete(bytes, size, options, &reason)};
  Check(complete.get() != nullptr && CFEqual(direct.get(), complete.get()));
  Check(CFGetRetainCount(direct.get()) == CFGetRetainCount(complete.get()));
  std::string a, b;
  Describe(direct.get(), &a);
  Describe(complete.get(), &b);
  Check(a == b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  TRVCFOwner<CFTypeRef> data{CFDataCreateWithBytesNoCopy(nullptr, bytes, static_cast<CFIndex>(size), kCFAllocatorNull)};
  for (CFOptionFlags options :
       {kCFPropertyListImmutable, kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
    CompareBinaryReaders(bytes, size, options);
    CFErrorRef error = nullptr;
    CFPropertyListFormat format = 0;
    TRVCFOwner<CFTypeRef> plist{
        CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.get()), options, &format, &error)};
    TRVCFOwner<CFTypeRef> errorOwner{error};
    // Exactly one of a result and an error.
    Check((plist.get() == nullptr) != (error == nullptr));
    if (plist.get() == nullptr) {
      TRVCFOwner<CFTypeRef> text{CFErrorCopyDescription(error)};
      Check(text.get() != nullptr);
      return 0;
    }
    Check(CFPropertyListIsValid(plist.get(), kCFPropertyListBinaryFormat_v1_0));
    // The description re-indents each level's text: its cost grows with the
    // text times the depth, minutes for the deepest lists a read allows.
    size_t objects = 0;
    int deepest = 0;
    Measure(plist.get(), 0, &objects, &deepest);
    if (deepest <= 16 && objects <= 4096) TRVCFOwner<CFTypeRef> description{CFCopyDescription(plist.get())};
    TRVCFOwner<CFTypeRef> copy{CFPropertyListCreateDeepCopy(nullptr, plist.get(), options)};
    Check(copy.get() != nullptr && CFEqual(copy.get(), plist.get()));
    // Whatever was read can be written and read back, or its writing is
    // refused with an error (a string XML cannot carry, or one holding a
    // NUL, which libplist would cut short).
    for (CFPropertyListFormat out : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
      CFErrorRef writeError = nullptr;
      TRVCFOwner<CFTypeRef> written{CFPropertyListCreateData(nullptr, plist.get(), out, 0, &writeError)};
      TRVCFOwner<CFTypeRef> writeErrorOwner{writeError};
      Check((written.get() == nullptr) != (writeError == nullptr));
      if (written.get() == nullptr) continue;
      TRVCFOwner<CFTypeRef> again{
          CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(written.get()), options, nullptr, nullptr)};
      Check(again.get() != nullptr);
    }
  }
  return 0;
}
