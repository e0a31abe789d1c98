// A band's bytes across the sizes where their memory changes hands
// (operator new below 256 KiB, a mapping of their own from there, aligned
// on 2 MiB from 2 MiB): what was written is kept as the buffer grows, bytes
// made with a value are that value, and the large ones start on 2 MiB.
#include <raster/BandBytes.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

std::uint8_t Pattern(std::size_t i)
{
    return static_cast<std::uint8_t>(i * 7 + i / 4096);
}

}  // namespace

TEST(BandBytes, KeepTheirBytesAsTheyGrowThroughEveryKindOfMemory)
{
    const std::size_t sizes[] = {1000, 256 * kKiB - 1, 256 * kKiB, kMiB + 5, 2 * kMiB, 2 * kMiB + 4097, 5 * kMiB};
    BandBytes bytes;
    std::size_t written = 0;
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        bytes.resize(size);
        for (std::size_t i = 0; i < written; ++i)
            ASSERT_EQ(bytes[i], Pattern(i)) << "at " << i;
        for (std::size_t i = written; i < size; ++i)
            bytes[i] = Pattern(i);
        written = size;
        if (buffers::band_memory::kOwnMappings && size >= 2 * kMiB)
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.data()) % (2 * kMiB), 0U);
    }
    // Given back and made again: its own mapping each time.
    for (int round = 0; round < 3; ++round) {
        BandBytes other(3 * kMiB);
        other.back() = 1;
        bytes.swap(other);
    }
    EXPECT_EQ(bytes.back(), 1);

    std::vector<std::uint8_t, buffers::BandAllocator<std::uint8_t>> zeroed;
    for (std::size_t size : {3 * kMiB, 300 * kKiB, 3 * kMiB + 1}) {
        zeroed.assign(size, 0xAB);
        zeroed.clear();
        zeroed.shrink_to_fit();
        zeroed.resize(size);
        std::size_t nonzero = 0;
        for (std::uint8_t b : zeroed)
            nonzero += b != 0;
        EXPECT_EQ(nonzero, 0U) << size;
    }
}
