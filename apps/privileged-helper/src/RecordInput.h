// Reading the helper's standard input, bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace privhelper {

// Up to size bytes, fewer only at the end of input; nothing on a read error.
std::optional<std::vector<std::uint8_t>> ReadUpTo(int fd, std::size_t size);

// The rest of the input when it holds at most limit bytes, else nothing.
std::optional<std::vector<std::uint8_t>> ReadToEnd(int fd, std::size_t limit);

}  // namespace privhelper
