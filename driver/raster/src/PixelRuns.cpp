/*
 * Scalar and SSE2 kernels over runs of pixels: tests whether a run is all one value, counts of
 * equal leading elements, 4-to-3 and 3-to-4 byte copies, and inversion. The find_if_not functions
 * share FindIfNotWords, which is instantiated once per mask, and the byte version feeds it a
 * repeated byte. Most kernels work in wide groups first and finish with single elements, so a
 * count need not be a multiple of the group size.
 */
#include "raster/PixelRuns.h"

#include "PixelCopy.h"
#include "UnalignedWords.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using rasterbytes::Load32;
using rasterbytes::Load64;
using rasterbytes::Store32;

// The boundary must be a power of two, since boundary - 1 serves as the mask of the low address
// bits.
inline bool AtBoundary(const unsigned char* p, std::uintptr_t boundary)
{
    return (reinterpret_cast<std::uintptr_t>(p) & (boundary - 1)) == 0;
}

// Word test in three phases: single words up to a 16-byte boundary (only
// when the run is word aligned; an unaligned run goes straight to groups),
// groups of four words compared with one OR of four XORs (one vector
// compare where the processor has SSE2), then the tail.
template <std::uint32_t Mask>
bool FindIfNotWords(const void* words, std::uint32_t value, std::size_t count)
{
    // Answers true as soon as a word differs under the mask and false when all agree, so an empty
    // run gives false.
    const auto* p = static_cast<const unsigned char*>(words);
    // Masking the wanted value too lets callers leave anything in the ignored bits; otherwise such
    // bits would make every word differ.
    const std::uint32_t v = value & Mask;
    if (AtBoundary(p, 4)) {
        while (count > 0 && !AtBoundary(p, 16)) {
            if ((Load32(p) & Mask) != v)
                return true;
            p += 4;
            --count;
        }
    }
#if defined(__SSE2__)
    // A group is one 16-byte vector: its four words masked and compared at
    // once.
    const __m128i want = _mm_set1_epi32(static_cast<int>(v));
    const __m128i mask = _mm_set1_epi32(static_cast<int>(Mask));
    for (; count >= 4; count -= 4, p += 16) {
        // The unaligned load is needed because a run that is not word aligned skips the phase
        // above and arrives here at any address.
        const __m128i group = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(group, want)) != 0xFFFF)
            return true;
    }
#else
    for (; count >= 4; count -= 4, p += 16) {
        // v has no bits outside the mask, so one AND after the ORs is enough to drop the ignored
        // bits of all four words.
        const std::uint32_t diff =
            ((Load32(p) ^ v) | (Load32(p + 4) ^ v) | (Load32(p + 8) ^ v) | (Load32(p + 12) ^ v)) & Mask;
        if (diff != 0)
            return true;
    }
#endif
    for (; count > 0; --count, p += 4) {
        if ((Load32(p) & Mask) != v)
            return true;
    }
    return false;
}

}  // namespace

bool find_if_not_uint32(const void* words, std::uint32_t value, std::size_t count)
{
    return FindIfNotWords<0xFFFFFFFFu>(words, value, count);
}

bool find_if_not_uint32_by_mask_0x00FFFFFF(const void* words, std::uint32_t value, std::size_t count)
{
    return FindIfNotWords<0x00FFFFFFu>(words, value, count);
}

bool find_if_not_uint32_by_mask_0xFFFFFF00(const void* words, std::uint32_t value, std::size_t count)
{
    return FindIfNotWords<0xFFFFFF00u>(words, value, count);
}

bool find_if_not_uint32_by_mask_0x000000FF(const void* words, std::uint32_t value, std::size_t count)
{
    return FindIfNotWords<0x000000FFu>(words, value, count);
}

bool find_if_not_uint32_by_mask_0xFF000000(const void* words, std::uint32_t value, std::size_t count)
{
    return FindIfNotWords<0xFF000000u>(words, value, count);
}

bool find_if_not_uint8(const void* bytes, std::uint32_t value, std::size_t count)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    // Only the low byte of value counts; the higher bits are dropped.
    const auto b = static_cast<unsigned char>(value);
    // Steps to a word boundary so that FindIfNotWords can go on to a 16-byte one. For 11 bytes
    // starting 3 past a word boundary, one byte is tested here, two words next and two bytes in
    // the tail.
    while (count > 0 && !AtBoundary(p, 4)) {
        if (*p != b)
            return true;
        ++p;
        --count;
    }
    const std::size_t words = count / 4;
    // The multiplication repeats the byte in all four positions, 0x20 becoming 0x20202020, so byte
    // order does not matter.
    if (words > 0 && FindIfNotWords<0xFFFFFFFFu>(p, b * 0x01010101u, words))
        return true;
    p += words * 4;
    for (count -= words * 4; count > 0; --count, ++p) {
        if (*p != b)
            return true;
    }
    return false;
}

// Counts and answers in words, not bytes. If word 6 of 8 is the first to differ, the group 0 to 3
// passes, the group 4 to 7 stops with i at 4, and the single-word loop moves on to 6.
std::size_t count_while_equal_uint32(const void* a, const void* b, std::size_t count)
{
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    std::size_t i = 0;
    if (count >= 8) {
        for (; i + 4 <= count; i += 4) {
            const unsigned char* qa = pa + i * 4;
            const unsigned char* qb = pb + i * 4;
            if (((Load32(qa) ^ Load32(qb)) | (Load32(qa + 4) ^ Load32(qb + 4)) | (Load32(qa + 8) ^ Load32(qb + 8)) |
                 (Load32(qa + 12) ^ Load32(qb + 12))) != 0)
                break;
        }
    }
    for (; i < count; ++i) {
        if (Load32(pa + i * 4) != Load32(pb + i * 4))
            break;
    }
    return i;
}

std::size_t count_while_equal_uint8(const void* a, const void* b, std::size_t count)
{
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    // Besides handling an empty run, this returns before any wide load when the very first byte
    // differs.
    if (count == 0 || *pa != *pb)
        return 0;
    std::size_t i = 0;
    if (count >= 8) {
        // Eight bytes at a time while they agree, then the bytes of the
        // first differing block (or the tail) one by one.
        for (; i + 8 <= count; i += 8) {
            std::uint64_t wa;
            std::uint64_t wb;
            std::memcpy(&wa, pa + i, 8);
            std::memcpy(&wb, pb + i, 8);
            if (wa != wb)
                break;
        }
    }
    while (i < count && pa[i] == pb[i])
        ++i;
    return i;
}

void ScalarCopyRGBAToRGB(void* dst, const void* src, std::size_t pixels)
{
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    // Four pixels (two words) make twelve bytes: the first eight gathered
    // into one word by shifts and masks, the last four into another.
    for (; pixels >= 4; pixels -= 4, s += 16, d += 12) {
        // The shifts take the first byte in memory as the lowest of the word, which holds only on
        // little-endian machines; the other branch picks bytes by index.
        if constexpr (std::endian::native == std::endian::little) {
            const std::uint64_t low = Load64(s);
            const std::uint64_t high = Load64(s + 8);
            // Bytes 0-2 stay in place, bytes 4-6 move down one to 3-5, and bytes 8-9 land in 6-7.
            // The next line puts byte 10 lowest and bytes 12-14 above it, so bytes 3, 7, 11 and 15
            // are dropped.
            const std::uint64_t first = (low & 0xFFFFFFu) | ((low >> 8) & 0xFFFFFF000000u) | (high << 48);
            const auto last = static_cast<std::uint32_t>(((high >> 16) & 0xFFu) | ((high >> 24) & 0xFFFFFF00u));
            std::memcpy(d, &first, 8);
            Store32(d + 8, last);
        } else {
            const unsigned char out[12] = {s[0], s[1], s[2], s[4], s[5], s[6], s[8], s[9], s[10], s[12], s[13], s[14]};
            std::memcpy(d, out, 12);
        }
    }
    for (; pixels > 0; --pixels, s += 4, d += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}

void ScalarCopyARGBToRGB(void* dst, const void* src, std::size_t pixels)
{
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    for (; pixels >= 4; pixels -= 4, s += 16, d += 12) {
        // The same grouping with byte 0 of each pixel dropped instead of byte 3.
        unsigned char out[12] = {s[1], s[2], s[3], s[5], s[6], s[7], s[9], s[10], s[11], s[13], s[14], s[15]};
        std::memcpy(d, out, 12);
    }
    for (; pixels > 0; --pixels, s += 4, d += 3) {
        d[0] = s[1];
        d[1] = s[2];
        d[2] = s[3];
    }
}

// The destination advances faster than the source, so converting in place would overwrite source
// pixels before they are read.
void copy_RGB_to_ARGB(void* dst, const void* src, std::size_t pixels)
{
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    // Byte 0 of each destination pixel is written as 0 (its value is not
    // part of the contract).
    for (; pixels > 0; --pixels, s += 3, d += 4) {
        d[0] = 0;
        d[1] = s[0];
        d[2] = s[1];
        d[3] = s[2];
    }
}

// count is in words here and in bytes in invert_uint8. A second call restores the data.
void invert_uint32(void* words, std::size_t count)
{
    auto* p = static_cast<unsigned char*>(words);
    for (; count > 0; --count, p += 4)
        Store32(p, ~Load32(p));
}

void invert_uint8(void* bytes, std::size_t count)
{
    auto* p = static_cast<unsigned char*>(bytes);
    // Complementing works bit by bit, so taking four bytes as a word gives the same result as four
    // single bytes.
    for (; count >= 4; count -= 4, p += 4)
        Store32(p, ~Load32(p));
    for (; count > 0; --count, ++p)
        *p = static_cast<unsigned char>(~*p);
}
