// Reading a small file given by path (a scenario, a device description):
// only a regular file, and only up to a bound, so that a FIFO or a device
// node never blocks the reader and a large file is refused before it is read.
#ifndef TRV_PLATFORM_USB_BOUNDEDFILE_H
#define TRV_PLATFORM_USB_BOUNDEDFILE_H

#include <cstddef>
#include <string>

namespace trvusb {

// The bytes of the regular file at `path` of at most `maxBytes`; false (with
// `bytes` unspecified) when it cannot be opened, is not a regular file or is
// larger. A file that shrinks while it is read gives what was there.
bool ReadBoundedFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

}  // namespace trvusb

#endif
