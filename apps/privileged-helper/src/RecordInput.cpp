/*
 * Collects a descriptor's bytes block by block, so memory grows with what arrives, not with the
 * size allowed. The bounded reader asks for one byte past its limit: with a limit of 10, an
 * eleventh byte means refusal.
 */
#include "RecordInput.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace privhelper {

std::optional<std::vector<std::uint8_t>> ReadUpTo(int fd, std::size_t size)
{
    std::vector<std::uint8_t> bytes;
    constexpr std::size_t kBlock = 64 * 1024;
    while (bytes.size() < size) {
        std::size_t const at = bytes.size();
        bytes.resize(at + std::min(kBlock, size - at));
        ssize_t const got = ::read(fd, bytes.data() + at, bytes.size() - at);
        if (got < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        // Cuts the unread tail of the block, so that size() counts received bytes alone.
        bytes.resize(at + static_cast<std::size_t>(got));
        if (got == 0) {
            break;
        }
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> ReadToEnd(int fd, std::size_t limit)
{
    auto bytes = ReadUpTo(fd, limit + 1);
    if (!bytes || bytes->size() > limit) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace privhelper
