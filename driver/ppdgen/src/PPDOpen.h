// Opening a PPD file, with the first open replaceable for tests.
#ifndef PPDGEN_PPDOPEN_H
#define PPDGEN_PPDOPEN_H

#include <ppdgen/PPDLibcups.h>

#include <cstdint>
#include <string>

namespace PPDGeneration {

using PPDOpener = ppd_file_s* (*)(char const* path);

// libcups' reader in all-languages mode.
ppd_file_s* OpenPPDAllLanguages(char const* path);

// No printer description comes near it: a gzip file that unpacks to more is
// refused.
constexpr std::uint64_t kMaxUnpackedPPDBytes = std::uint64_t{64} << 20;

// OpenPPDFile with firstOpen for the first attempt; a gzip file it refuses
// is inflated into a temporary file that is always removed.
ppd_file_s* OpenPPDFileWith(char const* path, PPDOpener firstOpen, std::string* why = nullptr);

}  // namespace PPDGeneration

#endif
