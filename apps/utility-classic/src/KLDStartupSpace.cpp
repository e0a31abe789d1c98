/*
 * Multiplies the blocks open to unprivileged users by the fragment size; a failed statvfs gives
 * nullopt.
 */
#include "UtilityClassic/KLDStartupSpace.h"

#include <sys/statvfs.h>

namespace kldclassic {

std::optional<std::uint64_t> FreeBytesAt(const std::string& path)
{
    struct statvfs info;
    if (statvfs(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace kldclassic
