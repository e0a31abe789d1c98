// Private: data objects made from bytes the caller hands over, or from a
// file.
#ifndef TRV_COREFOUNDATION_CFDATAPRIVATE_H
#define TRV_COREFOUNDATION_CFDATAPRIVATE_H

#include <CoreFoundation/CFData.h>

#include <buffers/DefaultInitAllocator.h>

#include <cstdint>
#include <string>
#include <vector>

// The bytes a data object owns. Growing them without a value leaves the new
// bytes unset: a length set or increased through the API is zero-filled
// there, where it grows.
using __CFDataBytes = std::vector<UInt8, buffers::DefaultInitAllocator<UInt8>>;

// An immutable data object owning `bytes` (moved in, not copied), as
// CFDataCreate would make it from a copy.
CFDataRef __CFDataCreateTakingBytes(__CFDataBytes&& bytes);

// The whole file at `path` as an immutable data object; null with the errno
// value in `error` when it cannot be read (EISDIR for a folder). A file
// longer than `maxBytes` is refused (EFBIG) without being read whole; with
// `regularOnly`, anything but a regular file is refused (EISDIR for a folder,
// EINVAL else) without waiting on it.
CFDataRef __CFDataCreateWithFile(const std::string& path, int* error, size_t maxBytes = SIZE_MAX,
                                 bool regularOnly = false);

#endif
