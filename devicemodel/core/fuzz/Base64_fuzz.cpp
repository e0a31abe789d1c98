// The base64 reader: never fails hard, and what it reads writes back to a
// text that reads the same bytes again.
#include <Core/DMHelpers.h>

#include "FuzzText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRVCFOwner<CFStringRef> text = InputText(data, size);
  if (!text) return 0;
  TRVCFOwner<CFDataRef> bytes(DMStringExtension::dataDecodedWithBase64(text.get()));
  if (!bytes) return 0;
  if (CFDataGetLength(bytes.get()) * 4 > static_cast<CFIndex>(size) * 3 + 3) std::abort();
  ExpectReadsBack(bytes.get(), ADMDataExtension::base64String, DMStringExtension::dataDecodedWithBase64);
  return 0;
}
