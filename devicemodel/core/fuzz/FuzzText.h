// What the text readers' fuzz targets share: the input as a string, and the
// check that what a reader reads, written back, reads the same again.
#ifndef TRV_DEVICEMODEL_CORE_FUZZ_FUZZTEXT_H
#define TRV_DEVICEMODEL_CORE_FUZZ_FUZZTEXT_H

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The input as a string; null when it is not UTF-8.
inline TRVCFOwner<CFStringRef> InputText(const uint8_t* data, size_t size) {
  return TRVCFOwner<CFStringRef>(
      CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size), kCFStringEncodingUTF8, false));
}

// `read` of the text that `write` makes of `value` must give `value` again;
// anything else aborts.
template <class T, class Write, class Read>
void ExpectReadsBack(T value, Write write, Read read) {
  TRVCFOwner<CFStringRef> text(write(value));
  TRVCFOwner<T> back(read(text.get()));
  if (!back || !CFEqual(back.get(), value)) std::abort();
}

#endif
