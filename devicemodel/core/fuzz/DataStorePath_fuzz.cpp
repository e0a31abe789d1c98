// The data-store path reader: the keys it reads, written back as a path,
// read as the same keys.
#include <Core/DMHelpers.h>

#include "FuzzText.h"

namespace {

// The keys as a path of the domain "D".
CFStringRef PathOf(CFArrayRef keys) {
  TRVCFOwner<CFStringRef> path(DMDataStoreStringExtension::stringByConvertingToDataStoreDomainName(CFSTR("D")));
  for (CFIndex i = 0; i < CFArrayGetCount(keys); ++i) {
    path.reset(DMDataStoreStringExtension::stringByAppendingDataStorePathComponent(
        path.get(), static_cast<CFStringRef>(CFArrayGetValueAtIndex(keys, i))));
  }
  return path.release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRVCFOwner<CFStringRef> path = InputText(data, size);
  if (!path) return 0;
  TRVCFOwner<CFArrayRef> keys(DMDataStoreStringExtension::dataStoreKeyList(path.get()));
  TRVCFOwner<CFStringRef> domain(DMDataStoreStringExtension::dataStoreDomainName(path.get()));
  if (!keys) return 0;
  ExpectReadsBack(keys.get(), PathOf, DMDataStoreStringExtension::dataStoreKeyList);
  return 0;
}
