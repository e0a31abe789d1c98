// Feeds arbitrary bytes to the row decoders: the first byte picks the method
// and the seed row length, the rest is the encoded row.
#include "raster/RowDecoders.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t selector = data[0];
    const std::size_t seedLength = 3 * std::size_t(selector >> 2);
    std::vector<std::uint8_t> row(seedLength, 0x5A);
    std::string error;
    constexpr std::size_t kLimit = 1 << 16;
    switch (selector & 3) {
    case 0:
        DecodeMode2Row(data + 1, size - 1, row, kLimit, error);
        break;
    case 1:
        DecodeMode9Row(data + 1, size - 1, row, kLimit, error);
        break;
    default:
        DecodeMode10Row(data + 1, size - 1, row, kLimit, error);
        break;
    }
    if (row.size() > kLimit)
        __builtin_trap();
    return 0;
}
