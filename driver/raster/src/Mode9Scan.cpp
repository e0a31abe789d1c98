#include "Mode9Scan.h"

#include <CoreServices/Gestalt.h>

#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace {

// Equal 16-byte blocks from aligned `row` (and `seed`, aligned alike) that
// lie wholly inside `length` bytes; answers how many bytes they cover.
std::size_t SkipEqualBlocks(std::uint8_t const* row, std::uint8_t const* seed, std::size_t length)
{
    std::size_t i = 0;
#if defined(__x86_64__)
    for (; i + 16 <= length; i += 16) {
        __m128i a = _mm_load_si128(reinterpret_cast<__m128i const*>(row + i));
        __m128i b = _mm_load_si128(reinterpret_cast<__m128i const*>(seed + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) != 0xFFFF)
            break;
    }
#elif defined(__aarch64__)
    for (; i + 16 <= length; i += 16)
        if (vminvq_u8(vceqq_u8(vld1q_u8(row + i), vld1q_u8(seed + i))) != 0xFF)
            break;
#else
    (void)row;
    (void)seed;
    (void)length;
#endif
    return i;
}

}  // namespace

bool HasVectorCompare()
{
#if defined(__x86_64__) || defined(__aarch64__)
    static bool const present = [] {
        SInt32 features = 0;
        return Gestalt(gestaltPowerPCProcessorFeatures, &features) == noErr &&
               (features & (1 << gestaltPowerPCHasVectorInstructions)) != 0;
    }();
    return present;
#else
    return false;
#endif
}

std::size_t CountEqualBytes(std::uint8_t const* row, std::uint8_t const* seed, std::size_t length,
                            AMode9Compression::Scan scan)
{
    std::size_t i = 0;
    auto const modulus = static_cast<std::uintptr_t>(scan);
    auto address = [](std::uint8_t const* p) { return reinterpret_cast<std::uintptr_t>(p); };
    if (scan != AMode9Compression::Scan::kBytes && address(row) % modulus == address(seed) % modulus) {
        while (i < length && address(row + i) % modulus != 0) {
            if (row[i] != seed[i])
                return i;
            ++i;
        }
        if (scan == AMode9Compression::Scan::kBlocks && HasVectorCompare())
            i += SkipEqualBlocks(row + i, seed + i, length - i);
        for (; i + 4 <= length; i += 4) {
            std::uint32_t a, b;
            std::memcpy(&a, row + i, 4);
            std::memcpy(&b, seed + i, 4);
            if (a != b)
                break;
        }
    }
    while (i < length && row[i] == seed[i])
        ++i;
    return i;
}
