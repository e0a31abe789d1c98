#include "raster/Mode10Encoder.h"

#include "ExtensionBytes.h"
#include "PixelCopy.h"
#include "UnalignedWords.h"

#include <trvutils/AQVException.h>

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define MODE10_WIDE 1
#endif

namespace {

using rasterbytes::Load32;
using rasterbytes::Load64;
using rasterbytes::PutExtension;

// Pixels are compared as 32-bit keys in the machine's byte order: the
// three bytes of the pixel with the lowest bit of the third cleared (the
// bit neither pixel form keeps), the fourth byte zero. A key holds all a
// written pixel needs, so PutPixel takes keys rather than bytes.
constexpr bool kLittle = std::endian::native == std::endian::little;
constexpr std::uint32_t kKeyMask = kLittle ? 0x00FEFFFFu : 0x00FFFFFEu;

// Key of the pixel at p, read as the word that ends with it: valid for
// every pixel but the row's first, and never beyond the row.
inline std::uint32_t KeyBehind(const std::uint8_t* p)
{
    const std::uint32_t w = Load32(p - 1);
    return (kLittle ? w >> 8 : w) & kKeyMask;
}

// Key of pixel i of a run of pixels: the first from its three bytes.
inline std::uint32_t Key(const std::uint8_t* pixels, std::size_t i)
{
    if (i > 0)
        return KeyBehind(pixels + 3 * i);
    const std::uint8_t* p = pixels;
    const std::uint32_t c2 = p[2] & 0xFEu;
    return kLittle ? std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (c2 << 16)
                   : (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | c2;
}

inline unsigned First(std::uint32_t key)
{
    return kLittle ? key & 0xFF : key >> 16;
}
inline unsigned Second(std::uint32_t key)
{
    return (key >> 8) & 0xFF;
}
inline unsigned Third(std::uint32_t key)
{
    return kLittle ? key >> 16 : key & 0xFF;
}

const std::uint8_t kWhiteBytes[3] = {0xFF, 0xFF, 0xFF};

// 24 bytes (eight pixels) of row and seed agree but for the dropped bits.
constexpr std::uint64_t kMask8[3] = {
    std::bit_cast<std::uint64_t>(std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}),
    std::bit_cast<std::uint64_t>(std::array<std::uint8_t, 8>{0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF}),
    std::bit_cast<std::uint64_t>(std::array<std::uint8_t, 8>{0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFE}),
};

inline bool EightPixelsEqual(const std::uint8_t* a, const std::uint8_t* b)
{
    return (((Load64(a) ^ Load64(b)) & kMask8[0]) | ((Load64(a + 8) ^ Load64(b + 8)) & kMask8[1]) |
            ((Load64(a + 16) ^ Load64(b + 16)) & kMask8[2])) == 0;
}

// A delta of two bytes when the differences from the seed pixel fit, else
// a new pixel of three bytes.
inline std::uint8_t* PutPixel(std::uint8_t* out, std::uint32_t px, std::uint32_t seedPx)
{
    const int d0 = int(First(px)) - int(First(seedPx));
    const int d1 = int(Second(px)) - int(Second(seedPx));
    const int d2 = int(Third(px)) - int(Third(seedPx));  // even: both bytes lost their lowest bit
    if (unsigned(d0 + 16) < 32u && unsigned(d1 + 16) < 32u && unsigned(d2 + 32) < 63u) {
        const unsigned v =
            0x8000u | ((unsigned(d0) & 31u) << 10) | ((unsigned(d1) & 31u) << 5) | ((unsigned(d2) >> 1) & 31u);
        out[0] = static_cast<std::uint8_t>(v >> 8);
        out[1] = static_cast<std::uint8_t>(v);
        return out + 2;
    }
    const std::uint32_t v = (First(px) << 15) | (Second(px) << 7) | (Third(px) >> 1);
    out[0] = static_cast<std::uint8_t>(v >> 16);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v);
    return out + 3;
}

#if defined(__SSE2__)
// Four pixels at a time in 16-byte registers: twelve bytes of four pixels
// and one byte of the fifth, which every step masks or ignores.

// Clears the lowest bit of each pixel's third byte.
inline __m128i LoadPixels(const std::uint8_t* p)
{
    const __m128i kKeep = _mm_setr_epi8(-1, -1, -2, -1, -1, -2, -1, -1, -2, -1, -1, -2, -1, -1, -2, -1);
    return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), kKeep);
}

// One bit (0, 3, 6, 9) for each of the four pixels whose three bytes all
// compare equal.
inline unsigned PixelsEqual(__m128i a, __m128i b)
{
    const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
    return m & (m >> 1) & (m >> 2) & 0x249u;
}

// Where a literal must end among pixels j to j + 3 (see the scalar scan in
// EncodeMode10Row): one bit per pixel as in PixelsEqual, 0 when it runs on
// through all four. Reads pixels j to j + 4 of both rows plus one byte;
// pixel j + 4 must come before the row's last pixel.
inline unsigned LiteralStops(const std::uint8_t* row, const std::uint8_t* seed, std::size_t j, __m128i cache)
{
    const __m128i here = LoadPixels(row + 3 * j);
    const __m128i next = LoadPixels(row + 3 * j + 3);
    const __m128i seedHere = LoadPixels(seed + 3 * j);
    const __m128i seedNext = LoadPixels(seed + 3 * j + 3);
    // The four byte masks in one word, reduced to pixels together.
    const auto mask = [here](__m128i other) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, other))));
    };
    const std::uint64_t m = mask(next) | (mask(seedHere) << 16) | (mask(seedNext) << 32) | (mask(cache) << 48);
    const std::uint64_t equal = m & (m >> 1) & (m >> 2) & 0x0249024902490249ull;
    if (equal == 0)
        return 0;
    return static_cast<unsigned>((equal | (equal >> 16) | (equal >> 32) | (equal >> 48)) & 0x249u);
}

// A pixel's three bytes over and over (the first byte of a sixth pixel
// last), from its key.
inline __m128i PixelPattern(std::uint32_t key)
{
    const std::uint64_t k = key;
    const std::uint64_t low = k | (k << 24) | (k << 48);
    const std::uint64_t high = (k >> 16) | (k << 8) | (k << 32) | (k << 56);
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// Pixels i to i + 3 when not all four fit a delta: one by one, or as four
// new pixels when none fits (noise). Out of line: the caller's loop stays
// small for the rows whose pixels all fit.
[[gnu::noinline]] std::uint8_t* PutFourPixelsApart(std::uint8_t* out, const std::uint8_t* row, const std::uint8_t* seed,
                                                   std::size_t i, __m128i r, unsigned fits)
{
    if (fits & (fits >> 1) & (fits >> 2) & 0x249u) {
        for (std::size_t k = 0; k < 4; ++k)
            out = PutPixel(out, KeyBehind(row + 3 * (i + k)), KeyBehind(seed + 3 * (i + k)));
        return out;
    }
    // Four new pixels: each byte is its own component shifted right by one,
    // under the lowest bit of the byte before it: c0 >> 1, c0 << 7 | c1 >> 1,
    // c1 << 7 | c2 >> 1. The byte before a c0 is the previous pixel's c2,
    // whose lowest bit is already cleared.
    const __m128i kLow7 = _mm_set1_epi8(0x7F);
    const __m128i shifted = _mm_and_si128(_mm_srli_epi16(r, 1), kLow7);
    const __m128i carried = _mm_andnot_si128(kLow7, _mm_slli_epi16(_mm_slli_si128(r, 1), 7));
    const __m128i bytes = _mm_or_si128(shifted, carried);
    alignas(16) std::uint8_t twelve[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(twelve), bytes);
    std::memcpy(out, twelve, 12);
    return out + 12;
}

// Pixels i to i + 3 as four deltas when all four fit, else apart.
// Reads 16 bytes of each row from pixel i on.
[[gnu::always_inline]] inline std::uint8_t* PutFourPixels(std::uint8_t* out, const std::uint8_t* row,
                                                          const std::uint8_t* seed, std::size_t i)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i r = LoadPixels(row + 3 * i);
    const __m128i s = LoadPixels(seed + 3 * i);
    // Differences per component in 16-bit lanes, biased to start at 0:
    // lanes of the first and second components +16, of the third +32.
    const __m128i kBiasLo = _mm_setr_epi16(16, 16, 32, 16, 16, 32, 16, 16);
    const __m128i kBiasHi = _mm_setr_epi16(32, 16, 16, 32, 0, 0, 0, 0);
    const __m128i dLo = _mm_add_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(r, zero), _mm_unpacklo_epi8(s, zero)), kBiasLo);
    const __m128i dHi = _mm_add_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(r, zero), _mm_unpackhi_epi8(s, zero)), kBiasHi);
    // A lane fits when its biased difference lies in 0 to 31 (0 to 62).
    const __m128i kTopLo = _mm_setr_epi16(31, 31, 62, 31, 31, 62, 31, 31);
    const __m128i kTopHi = _mm_setr_epi16(62, 31, 31, 62, 0, 0, 0, 0);
    const __m128i fitLo = _mm_cmpeq_epi16(_mm_subs_epu16(dLo, kTopLo), zero);
    const __m128i fitHi = _mm_cmpeq_epi16(_mm_subs_epu16(dHi, kTopHi), zero);
    const unsigned fits = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(fitLo, fitHi))) & 0xFFF;
    if (fits != 0xFFF)
        return PutFourPixelsApart(out, row, seed, i, r, fits);
    // Each lane's field of the delta, one place too far left so that the
    // third component's difference (even) keeps its lowest bit: for a lane
    // that fits, biased difference xor bias is the difference mod 32 (mod
    // 64 for the third); the first goes to bit 11, the second to bit 6.
    const __m128i kMaskLo = _mm_setr_epi16(31, 31, 62, 31, 31, 62, 31, 31);
    const __m128i kMaskHi = _mm_setr_epi16(62, 31, 31, 62, 0, 0, 0, 0);
    const __m128i kScaleLo = _mm_setr_epi16(2048, 64, 1, 2048, 64, 1, 2048, 64);
    const __m128i kScaleHi = _mm_setr_epi16(1, 2048, 64, 1, 0, 0, 0, 0);
    const __m128i tLo = _mm_mullo_epi16(_mm_and_si128(_mm_xor_si128(dLo, kBiasLo), kMaskLo), kScaleLo);
    const __m128i tHi = _mm_mullo_epi16(_mm_and_si128(_mm_xor_si128(dHi, kBiasHi), kMaskHi), kScaleHi);
    // Sum the three lanes of each pixel: lanes 0, 3 and 6 of sumLo (the
    // last reaching into tHi) and lane 1 of sumHi.
    const __m128i sumLo = _mm_add_epi16(tLo,
                                        _mm_add_epi16(_mm_or_si128(_mm_srli_si128(tLo, 2), _mm_slli_si128(tHi, 14)),
                                                      _mm_or_si128(_mm_srli_si128(tLo, 4), _mm_slli_si128(tHi, 12))));
    const __m128i sumHi = _mm_add_epi16(tHi, _mm_add_epi16(_mm_srli_si128(tHi, 2), _mm_srli_si128(tHi, 4)));
    // Gather the four sums (lanes 0, 3, 6 and 7 once sumHi's lane 1 is
    // moved to 7), shift them back, set the delta bit and write each code
    // high byte first.
    const __m128i all = _mm_insert_epi16(sumLo, _mm_extract_epi16(sumHi, 1), 7);
    const __m128i codes = _mm_unpacklo_epi32(
        _mm_shufflelo_epi16(all, _MM_SHUFFLE(3, 3, 3, 0)),
        _mm_shuffle_epi32(_mm_shufflehi_epi16(all, _MM_SHUFFLE(3, 3, 3, 2)), _MM_SHUFFLE(3, 3, 3, 2)));
    const __m128i marked = _mm_or_si128(_mm_srli_epi16(codes, 1), _mm_set1_epi16(static_cast<short>(0x8000)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     _mm_or_si128(_mm_slli_epi16(marked, 8), _mm_srli_epi16(marked, 8)));
    return out + 8;
}
#endif

// Pixels first to end - 1 (first >= 1) of a literal.
inline std::uint8_t* PutLiteralPixels(std::uint8_t* out, const std::uint8_t* row, const std::uint8_t* seed,
                                      std::size_t first, std::size_t end, std::size_t n)
{
    std::size_t i = first;
#if defined(__SSE2__)
    // Sixteen bytes from pixel i on lie inside the rows while i + 6 <= n.
    for (; i + 4 <= end && i + 6 <= n; i += 4)
        out = PutFourPixels(out, row, seed, i);
#else
    (void)n;
#endif
    for (; i < end; ++i)
        out = PutPixel(out, KeyBehind(row + 3 * i), KeyBehind(seed + 3 * i));
    return out;
}

// The first pixel from x on that differs from its seed pixel: eight at a
// time, then one by one.
inline std::size_t SameAsSeedEnd(const std::uint8_t* row, const std::uint8_t* seed, std::size_t x, std::size_t n)
{
    while (x + 8 <= n && EightPixelsEqual(row + 3 * x, seed + 3 * x))
        x += 8;
    while (x < n && Key(row, x) == Key(seed, x))
        ++x;
    return x;
}

// The first pixel from `end` (>= 1) on that is not `key`.
inline std::size_t RunEnd(const std::uint8_t* row, std::size_t end, std::size_t n, std::uint32_t key)
{
#if defined(__SSE2__)
    // Four pixels at a time while sixteen bytes from pixel end on lie
    // inside the row.
    if (end + 6 <= n) {
        const __m128i pattern = PixelPattern(key);
        while (end + 6 <= n && PixelsEqual(LoadPixels(row + 3 * end), pattern) == 0x249u)
            end += 4;
    }
#endif
    while (end < n && KeyBehind(row + 3 * end) == key)
        ++end;
    return end;
}

#if defined(MODE10_WIDE)
// Eight and more pixels at a time in 32-byte registers, for processors
// with AVX2 (chosen once): for the literals each pixel in a 32-bit lane as
// its key, pixels 0 to 3 in the low half and 4 to 7 in the high half.

// Pixels i to i + 4 in the low half and i + 4 to i + 8 in the high half,
// each half's sixteenth byte the first of a further pixel, without the
// lowest bit of each pixel's third byte: reads 28 bytes from pixel i on.
[[gnu::target("avx2")]] inline __m256i WideBytes(const std::uint8_t* p)
{
    const __m256i bytes =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    return _mm256_and_si256(
        bytes,
        _mm256_broadcastsi128_si256(_mm_setr_epi8(-1, -1, -2, -1, -1, -2, -1, -1, -2, -1, -1, -2, -1, -1, -2, -1)));
}

// Keys of pixels i to i + 7 of WideBytes(pixel i), or with `next` of
// pixels i + 1 to i + 8.
template <bool next = false>
[[gnu::target("avx2")]] inline __m256i WideKeys(__m256i bytes)
{
    constexpr char k = next ? 3 : 0;
    return _mm256_shuffle_epi8(
        bytes,
        _mm256_broadcastsi128_si256(_mm_setr_epi8(k, k + 1, k + 2, -1, k + 3, k + 4, k + 5, -1, k + 6, k + 7, k + 8, -1,
                                                  k + 9, k + 10, k + 11, -1)));
}

// Where the scan of a literal starting its check at pixel j stops (see the
// scalar scan in EncodeRow): eight pixels at a time while pixel j + 8
// comes before the row's last pixel; answers the pixel it stopped at, or
// the first one it did not look at with `stopped` false.
[[gnu::target("avx2")]] inline std::size_t WideLiteralStop(const std::uint8_t* row, const std::uint8_t* seed,
                                                           std::size_t j, std::size_t n, std::uint32_t cache,
                                                           bool& stopped)
{
    const __m256i cached = _mm256_set1_epi32(static_cast<int>(cache));
    for (; j + 10 <= n; j += 8) {
        const __m256i rowBytes = WideBytes(row + 3 * j);
        const __m256i seedBytes = WideBytes(seed + 3 * j);
        const __m256i here = WideKeys(rowBytes);
        const __m256i same = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi32(here, WideKeys<true>(rowBytes)),
                            _mm256_cmpeq_epi32(here, WideKeys(seedBytes))),
            _mm256_or_si256(_mm256_cmpeq_epi32(here, WideKeys<true>(seedBytes)), _mm256_cmpeq_epi32(here, cached)));
        if (const unsigned stops = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same)))) {
            stopped = true;
            return j + static_cast<unsigned>(std::countr_zero(stops));
        }
    }
    stopped = false;
    return j;
}

// The byte mask of 32 bytes from a pixel's first byte on that clears the
// lowest bit of each pixel's third byte.
[[gnu::target("avx2")]] inline __m256i WideKeep()
{
    return _mm256_setr_epi8(-1, -1, -2, -1, -1, -2, -1, -1, -2, -1, -1, -2, -1, -1, -2, -1, -1, -2, -1, -1, -2, -1, -1,
                            -2, -1, -1, -2, -1, -1, -2, -1, -1);
}

// The first pixel from x on that differs from its seed pixel: sixteen
// pixels (48 bytes) at a time; answers where fewer are left otherwise.
[[gnu::target("avx2")]] inline std::size_t WideSameAsSeed(const std::uint8_t* row, const std::uint8_t* seed,
                                                          std::size_t x, std::size_t n)
{
    // A pixel that differs at once, as after most runs, without waiting
    // for the masks.
    if (x < n && Key(row, x) != Key(seed, x))
        return x;
    const __m256i keepLow = WideKeep();
    const __m128i keepHigh = _mm_setr_epi8(-2, -1, -1, -2, -1, -1, -2, -1, -1, -2, -1, -1, -2, -1, -1, -2);
    for (; x + 16 <= n; x += 16) {
        const std::uint8_t* const r = row + 3 * x;
        const std::uint8_t* const s = seed + 3 * x;
        const __m256i low = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r)),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
        const __m128i high = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 32)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)));
        if (_mm256_testz_si256(low, keepLow) && _mm_testz_si128(high, keepHigh))
            continue;
        const std::uint64_t same = static_cast<std::uint32_t>(_mm256_movemask_epi8(
                                       _mm256_cmpeq_epi8(_mm256_and_si256(low, keepLow), _mm256_setzero_si256()))) |
            (std::uint64_t{static_cast<std::uint16_t>(
                 _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(high, keepHigh), _mm_setzero_si128())))}
             << 32);
        return x + static_cast<unsigned>(std::countr_zero(~same)) / 3;
    }
    return SameAsSeedEnd(row, seed, x, n);
}

// The first pixel from `end` on that is not `key`: ten pixels (30 bytes)
// at a time while 32 bytes lie inside the row; answers where fewer are
// left otherwise.
[[gnu::target("avx2")]] inline std::size_t WideRunEnd(const std::uint8_t* row, std::size_t end, std::size_t n,
                                                      std::uint32_t key)
{
    // The key's three bytes over and over from a pixel's first byte on.
    const __m256i pattern = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(key)),
                                                _mm256_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2,
                                                                 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1));
    const __m256i keep = WideKeep();
    for (; end + 11 <= n; end += 10) {
        const __m256i bytes =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 3 * end)), keep);
        const unsigned same = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, pattern)));
        if ((same & 0x3FFFFFFFu) != 0x3FFFFFFFu)
            return end + static_cast<unsigned>(std::countr_zero(~same)) / 3;
    }
    return RunEnd(row, end, n, key);
}

// For each set of fitting pixels among four (bit k: pixel k's lane holds
// its delta, else its new pixel's three bytes), the byte shuffle that
// packs the four codes in order, each delta high byte first, and their
// byte count.
struct PackTable {
    alignas(16) std::uint8_t shuffle[16][16];
    std::uint8_t length[16];
};

constexpr PackTable MakePackTable()
{
    PackTable t{};
    for (unsigned fits = 0; fits < 16; ++fits) {
        unsigned k = 0;
        for (unsigned pixel = 0; pixel < 4; ++pixel) {
            const unsigned lane = 4 * pixel;
            if (fits & (1u << pixel)) {
                t.shuffle[fits][k++] = static_cast<std::uint8_t>(lane + 1);
                t.shuffle[fits][k++] = static_cast<std::uint8_t>(lane);
            } else {
                for (unsigned b = 0; b < 3; ++b)
                    t.shuffle[fits][k++] = static_cast<std::uint8_t>(lane + b);
            }
        }
        t.length[fits] = static_cast<std::uint8_t>(k);
        for (; k < 16; ++k)
            t.shuffle[fits][k] = 0x80;
    }
    return t;
}

constexpr PackTable kPack = MakePackTable();

// Pixels first to end - 1 of a literal: eight at a time, each a delta or a
// new pixel without a branch, while ten pixels are left in the row (the
// last eight of the literal may be fewer), then as PutLiteralPixels. Each
// eight stores 16 bytes twice, at most 28 bytes past the output so far:
// within Mode10MaxCompressedSize, which allows four bytes to every pixel
// (as many as any pixel before these took).
[[gnu::target("avx2,popcnt")]] inline std::uint8_t* WideLiteralPixels(std::uint8_t* out, const std::uint8_t* row,
                                                                      const std::uint8_t* seed, std::size_t first,
                                                                      std::size_t end, std::size_t n)
{
    std::size_t i = first;
    const __m256i zero = _mm256_setzero_si256();
    for (; i < end && i + 10 <= n; i += 8) {
        std::uint8_t* const start = out;
        const __m256i r = WideKeys(WideBytes(row + 3 * i));
        const __m256i s = WideKeys(WideBytes(seed + 3 * i));
        // A pixel fits a delta when its first two components differ from
        // the seed's by -16 to 15, its third by -32 to 30 (always even).
        const __m256i over = _mm256_or_si256(_mm256_subs_epu8(_mm256_subs_epu8(r, s), _mm256_set1_epi32(0x001E0F0F)),
                                             _mm256_subs_epu8(_mm256_subs_epu8(s, r), _mm256_set1_epi32(0x00201010)));
        const __m256i fits = _mm256_cmpeq_epi32(over, zero);
        // The delta: the differences mod 32 (the third mod 64) weighted to
        // 2048 d0 + 64 d1 + d2, twice the fields side by side, halved and
        // marked.
        const __m256i fields = _mm256_and_si256(_mm256_sub_epi8(r, s), _mm256_set1_epi32(0x003E1F1F));
        const __m256i pairs = _mm256_maddubs_epi16(fields, _mm256_set1_epi32(0x00010240));
        const __m256i delta = _mm256_or_si256(
            _mm256_srli_epi32(_mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010020)), 1), _mm256_set1_epi32(0x8000));
        // The new pixel's bytes in order: c0 >> 1, c0 << 7 | c1 >> 1,
        // c1 << 7 | c2 >> 1.
        const __m256i whole =
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(r, 1), _mm256_set1_epi32(0x007F7F7F)),
                            _mm256_and_si256(_mm256_slli_epi32(r, 15), _mm256_set1_epi32(0x00808000)));
        const __m256i codes = _mm256_blendv_epi8(whole, delta, fits);
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(fits)));
        const unsigned low = mask & 15u, high = mask >> 4;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(_mm256_castsi256_si128(codes),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[low]))));
        out += kPack.length[low];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(_mm256_extracti128_si256(codes, 1),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[high]))));
        out += kPack.length[high];
        // Fewer than eight left: the codes of those kept, the rest to be
        // written over.
        if (end - i < 8) {
            const unsigned kept = static_cast<unsigned>(end - i);
            out = start + 3 * kept - static_cast<unsigned>(std::popcount(mask & ((1u << kept) - 1)));
        }
    }
    return PutLiteralPixels(out, row, seed, i, end, n);
}

bool HasWideUnit()
{
    static const bool present = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    }();
    return present;
}
#endif

}  // namespace

std::size_t Mode10MaxCompressedSize(std::size_t length) noexcept
{
    // A command spends at most one command byte and three bytes per pixel,
    // four bytes for the first pixel; the extension bytes fit in what long
    // offsets and counts save.
    return (length / 3) * 4 + 4;
}

namespace {

// The row's n pixels (n >= 1) into output; kWide takes the 32-byte
// paths, which give the same bytes.
template <bool kWide>
[[gnu::always_inline]] inline std::size_t EncodeRow(const std::uint8_t* row, const std::uint8_t* seed,
                                                    std::uint8_t* output, std::size_t n)
{
    const std::size_t last = n - 1;
    // Keys of pixels 1 to last come from one word read each; only pixel 0
    // needs Key(), which reads its bytes.
    auto rowAt = [row](std::size_t i) { return KeyBehind(row + 3 * i); };
    auto seedAt = [seed](std::size_t i) { return KeyBehind(seed + 3 * i); };

    std::uint8_t* out = output;
    std::uint32_t cache = Key(kWhiteBytes, 0);
    std::size_t x = 0;
    while (x < n) {
        const std::size_t start = x;
        // Pixels equal to the seed.
#if defined(MODE10_WIDE)
        if constexpr (kWide)
            x = WideSameAsSeed(row, seed, x, n);
        else
#endif
            x = SameAsSeedEnd(row, seed, x, n);
        if (x == n)
            break;  // the tail equals the seed
        const std::size_t offset = x - start;
        const std::uint32_t current = Key(row, x);

        // Source of the first pixel.
        unsigned source;
        if (current == cache) {
            source = 3;
        } else if (x < last && current == seedAt(x + 1)) {
            source = 2;
        } else if (x > 0 && current == Key(row, x - 1)) {
            source = 1;
        } else {
            source = 0;
            cache = current;
        }

        // The last pixel never starts a run's second pixel: a run needs its
        // repeat before the last pixel, and may then run on into it.
        const bool isRun = x + 1 < last && rowAt(x + 1) == current;
        const std::size_t offsetField = offset < 3 ? offset : 3;
        if (isRun) {
            std::size_t end;
#if defined(MODE10_WIDE)
            if constexpr (kWide)
                end = WideRunEnd(row, x + 2, n, current);
            else
#endif
                end = RunEnd(row, x + 2, n, current);
            const std::size_t count = end - x;
            const std::size_t countField = count - 2 < 7 ? count - 2 : 7;
            *out++ = static_cast<std::uint8_t>(0x80 | (source << 5) | (offsetField << 3) | countField);
            if (offsetField == 3)
                out = PutExtension(out, offset - 3);
            if (source == 0)
                out = PutPixel(out, current, Key(seed, x));
            if (countField == 7)
                out = PutExtension(out, count - 9);
            x = end;
            continue;
        }

        // A literal ends before a pixel that the next pixel repeats (not
        // counting the last pixel), that equals its seed pixel or the one to
        // the right of it, or that equals the cached colour.
        std::size_t j = x + 1;
        if (j < last) {
            bool stopped = false;
#if defined(MODE10_WIDE)
            if constexpr (kWide)
                j = WideLiteralStop(row, seed, j, n, cache, stopped);
#endif
#if defined(__SSE2__)
            const __m128i cacheBytes = PixelPattern(cache);
            // Four pixels at a time while pixel j + 4 comes before the last
            // and the reads stay inside the rows.
            for (; !stopped && j + 7 <= n; j += 4) {
                if (const unsigned stops = LiteralStops(row, seed, j, cacheBytes)) {
                    j += static_cast<unsigned>(std::countr_zero(stops)) / 3;
                    stopped = true;
                    break;
                }
            }
#endif
            if (!stopped) {
                std::uint32_t q = rowAt(j);
                std::uint32_t seedHere = seedAt(j);
                while (j + 1 < last) {
                    const std::uint32_t next = rowAt(j + 1);
                    const std::uint32_t seedNext = seedAt(j + 1);
                    if ((next == q) | (q == seedHere) | (q == seedNext) | (q == cache)) {
                        stopped = true;
                        break;
                    }
                    ++j;
                    q = next;
                    seedHere = seedNext;
                }
                if (!stopped && !((q == seedHere) | (q == seedAt(last)) | (q == cache)))
                    ++j;
            }
        }
        std::size_t count = j - x;
        if (j == last)
            ++count;  // a literal that reaches the second-to-last pixel takes the last one in
        const std::size_t countField = count - 1 < 7 ? count - 1 : 7;
        *out++ = static_cast<std::uint8_t>((source << 5) | (offsetField << 3) | countField);
        if (offsetField == 3)
            out = PutExtension(out, offset - 3);
        if (source == 0)
            out = PutPixel(out, current, Key(seed, x));
        // Further pixels; with an extended count the extension bytes sit
        // after the eighth pixel and then after every further 255 pixels.
        const std::size_t end = x + count;
        const auto putPixels = [row, seed, n](std::uint8_t* to, std::size_t first, std::size_t stop) {
#if defined(MODE10_WIDE)
            if constexpr (kWide)
                return WideLiteralPixels(to, row, seed, first, stop, n);
#endif
            return PutLiteralPixels(to, row, seed, first, stop, n);
        };
        if (countField != 7) {
            out = putPixels(out, x + 1, end);
        } else {
            std::size_t i = x + 8;
            out = putPixels(out, x + 1, i);
            for (;;) {
                const std::size_t chunk = end - i < 255 ? end - i : 255;
                *out++ = static_cast<std::uint8_t>(chunk);
                out = putPixels(out, i, i + chunk);
                i += chunk;
                if (chunk < 255)
                    break;
            }
        }
        x = end;
    }
    return static_cast<std::size_t>(out - output);
}

#if defined(MODE10_WIDE)
[[gnu::target("avx2,popcnt")]] std::size_t EncodeRowWide(const std::uint8_t* row, const std::uint8_t* seed,
                                                         std::uint8_t* output, std::size_t n)
{
    return EncodeRow<true>(row, seed, output, n);
}
#endif

}  // namespace

std::size_t EncodeMode10Row(const std::uint8_t* row, const std::uint8_t* seed, std::size_t seedLength,
                            std::uint8_t* output, std::size_t outputCapacity, std::size_t length,
                            std::size_t bytesPerPixel)
{
    if (bytesPerPixel != 3)
        throw trvutils::AQVBadParameterException("EncodeMode10Row - only pixels of 3 bytes are supported");
    if (seedLength < length)
        throw trvutils::AQVBadParameterException("EncodeMode10Row - seed row is shorter than the row");
    if (outputCapacity < Mode10MaxCompressedSize(length))
        throw trvutils::AQVBadParameterException("EncodeMode10Row - output buffer is too small");

    const std::size_t n = length / 3;
    // A row like its seed, common in a label's areas of one colour, has
    // nothing to send.
    if (n == 0)
        return 0;
#if defined(MODE10_WIDE)
    if (HasWideUnit() && UsesFastPaths())
        return EncodeRowWide(row, seed, output, n);
#endif
    return EncodeRow<false>(row, seed, output, n);
}
