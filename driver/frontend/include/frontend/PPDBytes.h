// A PPD file's bytes, read whole up to the bound of a PPD.
#ifndef FRONTEND_PPDBYTES_H
#define FRONTEND_PPDBYTES_H

#include <cstddef>
#include <string>

// A PPD is far smaller: a larger file's bytes are not kept.
constexpr std::size_t kMaxPPDFileBytes = 16 << 20;

// The bytes of the file at `path` in `text`; false, `text` empty, when it
// cannot be opened or read or holds more than kMaxPPDFileBytes.
bool ReadPPDBytes(std::string const& path, std::string& text);

#endif
