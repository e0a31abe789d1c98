/*
 * Counts how many leading bytes of a row match its seed row, taking the widest step that alignment
 * allows. CountEqualBytes walks single bytes up to a boundary, hands the middle to SkipEqualBlocks
 * when block scanning is asked for and HasVectorCompare agrees, then narrows through words to
 * bytes. The wide steps may stop short of the first difference but never pass it, so the closing
 * byte loop settles the exact count.
 */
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
    std::size_t const blocks = length / 16 * 16;
    // An unchanged row, the common case, is one library compare.
    if (blocks != 0 && std::memcmp(row, seed, blocks) == 0)
        return blocks;
#if defined(__x86_64__)
    // The four compares are ANDed, so one differing byte clears a mask bit and stops the loop with
    // i still at the start of its 64 bytes; the 16-byte loop below then finds the block that
    // differs.
    for (; i + 64 <= length; i += 64) {
        __m128i equal = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<__m128i const*>(row + i)),
                                         _mm_load_si128(reinterpret_cast<__m128i const*>(seed + i))),
                          _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<__m128i const*>(row + i + 16)),
                                         _mm_load_si128(reinterpret_cast<__m128i const*>(seed + i + 16)))),
            _mm_and_si128(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<__m128i const*>(row + i + 32)),
                                         _mm_load_si128(reinterpret_cast<__m128i const*>(seed + i + 32))),
                          _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<__m128i const*>(row + i + 48)),
                                         _mm_load_si128(reinterpret_cast<__m128i const*>(seed + i + 48)))));
        if (_mm_movemask_epi8(equal) != 0xFFFF)
            break;
    }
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
    // Initialised on the first call, and once even when several threads arrive together; a failed
    // Gestalt query counts as no vector compare.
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
    // The scan widths are powers of two: a mask gives the remainder.
    auto const mask = static_cast<std::uintptr_t>(scan) - 1;
    auto address = [](std::uint8_t const* p) { return reinterpret_cast<std::uintptr_t>(p); };
    if (scan != AMode9Compression::Scan::kBytes && (address(row) & mask) == (address(seed) & mask)) {
        // Both pointers reach the boundary together because they agree modulo the width. With
        // 16-byte blocks and addresses 5 past a boundary, 11 bytes are compared singly. The
        // aligned loads in SkipEqualBlocks rely on this.
        while (i < length && (address(row + i) & mask) != 0) {
            if (row[i] != seed[i])
                return i;
            ++i;
        }
        if (scan == AMode9Compression::Scan::kBlocks && HasVectorCompare())
            i += SkipEqualBlocks(row + i, seed + i, length - i);
        // Narrows down inside the block that differed, or covers what the blocks left over; a
        // differing word is left to the byte loop, which finds the exact byte.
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
