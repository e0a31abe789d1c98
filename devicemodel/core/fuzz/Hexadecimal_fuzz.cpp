// The hexadecimal reader: one byte per pair of characters, and the bytes
// it reads write back to digits that read the same bytes.
#include <Core/DMHelpers.h>

#include "FuzzText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRVCFOwner<CFStringRef> text = InputText(data, size);
  if (!text) return 0;
  TRVCFOwner<CFDataRef> bytes(DMStringExtension::dataFromHexadecimalRepresentation(text.get()));
  if (!bytes) return 0;
  if (CFDataGetLength(bytes.get()) != CFStringGetLength(text.get()) / 2) std::abort();
  ExpectReadsBack(bytes.get(), ADMDataExtension::hexadecimalRepresentationString,
                  DMStringExtension::dataFromHexadecimalRepresentation);
  return 0;
}
