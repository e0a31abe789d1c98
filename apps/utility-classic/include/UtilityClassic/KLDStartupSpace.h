// The start condition of the utility: enough free space on "/".
#ifndef TRV_UTILITYCLASSIC_KLDSTARTUPSPACE_H
#define TRV_UTILITYCLASSIC_KLDSTARTUPSPACE_H

#include <cstdint>
#include <optional>
#include <string>

namespace kldclassic {

inline constexpr std::uint64_t kMinimumFreeBytes = 5'000'000;

// The bytes free to an unprivileged user on the file system of `path`.
std::optional<std::uint64_t> FreeBytesAt(const std::string& path);
// Below kMinimumFreeBytes the utility shows "NotEnoughSpaceTitle" and ends.
inline bool HasEnoughFreeSpace(std::uint64_t freeBytes)
{
    return freeBytes >= kMinimumFreeBytes;
}

}  // namespace kldclassic

#endif
