// Property-list reader fuzz target: reads the input in every mutability,
// then drives the result through the writers, the deep copy and a re-read.
#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace {

struct Releaser {
  CFTypeRef ref;
  ~Releaser() {
    if (ref) CFRelease(ref);
  }
};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  Releaser data{CFDataCreateWithBytesNoCopy(nullptr, bytes, static_cast<CFIndex>(size), kCFAllocatorNull)};
  for (CFOptionFlags options :
       {kCFPropertyListImmutable, kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
    CFErrorRef error = nullptr;
    CFPropertyListFormat format = 0;
    Releaser plist{CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.ref), options, &format, &error)};
    Releaser errorOwner{error};
    // Exactly one of a result and an error.
    Check((plist.ref == nullptr) != (error == nullptr));
    if (plist.ref == nullptr) {
      Releaser text{CFErrorCopyDescription(error)};
      Check(text.ref != nullptr);
      return 0;
    }
    Check(CFPropertyListIsValid(plist.ref, kCFPropertyListBinaryFormat_v1_0));
    Releaser description{CFCopyDescription(plist.ref)};
    Releaser copy{CFPropertyListCreateDeepCopy(nullptr, plist.ref, options)};
    Check(copy.ref != nullptr && CFEqual(copy.ref, plist.ref));
    // Whatever was read can be written and read back.
    for (CFPropertyListFormat out : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
      Releaser written{CFPropertyListCreateData(nullptr, plist.ref, out, 0, nullptr)};
      Check(written.ref != nullptr);
      Releaser again{CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(written.ref), options, nullptr,
                                                  nullptr)};
      Check(again.ref != nullptr);
    }
  }
  return 0;
}
