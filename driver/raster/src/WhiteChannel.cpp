#include <raster/WhiteChannel.h>

#include "PixelCopy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// k^3 / most^2 for every least complement k and greatest complement most,
// k where most is no greater (all three equal): one look-up a pixel in place
// of a division.
using BlackTable = std::array<std::array<std::uint8_t, 256>, 256>;

BlackTable MakeBlackTable()
{
    BlackTable table{};
    for (int k = 0; k < 256; ++k)
        for (int most = 0; most < 256; ++most)
            table[k][most] = static_cast<std::uint8_t>(most > k ? k * k * k / (most * most) : k);
    return table;
}

BlackTable const& Black()
{
    static BlackTable const table = MakeBlackTable();
    return table;
}

// Pixels looked at together for white: 48 bytes of RGB.
constexpr std::uint64_t kRunPixels = 16;

// Whether the run of kRunPixels pixels at `rgb` is all white.
bool WhiteRun(std::uint8_t const* rgb)
{
    // Ink is mostly found in the first word: the rest is read only then.
    std::uint64_t all;
    std::memcpy(&all, rgb, sizeof all);
    if (all != ~std::uint64_t{0})
        return false;
    for (std::uint64_t i = 1; i < kRunPixels * 3 / 8; ++i) {
        std::uint64_t word;
        std::memcpy(&word, rgb + 8 * i, sizeof word);
        all &= word;
    }
    return all == ~std::uint64_t{0};
}

// One pixel; `rgbw` may be `rgb` itself.
inline void ConvertPixel(BlackTable const& black, std::uint8_t const* rgb, std::uint8_t* rgbw)
{
    int const r = rgb[0];
    int const g = rgb[1];
    int const b = rgb[2];
    // The least and the most of the complements C, M, Y.
    int const k = black[255 - std::max({r, g, b})][255 - std::min({r, g, b})];
    rgbw[0] = static_cast<std::uint8_t>(r + k);
    rgbw[1] = static_cast<std::uint8_t>(g + k);
    rgbw[2] = static_cast<std::uint8_t>(b + k);
    rgbw[3] = static_cast<std::uint8_t>(255 - k);
}

void ConvertPixels(BlackTable const& black, std::uint8_t const* rgb, std::uint8_t* rgbw, std::uint64_t pixels)
{
    for (std::uint64_t i = 0; i < pixels; ++i, rgb += 3, rgbw += 4)
        ConvertPixel(black, rgb, rgbw);
}

}  // namespace

void AddWhiteChannel(std::uint8_t const* rgb, std::uint8_t* rgbw, std::uint64_t pixels)
{
    BlackTable const& black = Black();
    // White has no black: runs of white pixels are stored as they are, and
    // only the stretches between them are looked up, each in one pass.
    std::uint64_t i = 0;
    while (i < pixels) {
        for (; i + kRunPixels <= pixels && WhiteRun(rgb + 3 * i); i += kRunPixels)
            std::memset(rgbw + 4 * i, 0xFF, 4 * kRunPixels);
        if (i == pixels)
            break;
        std::uint64_t end = i + kRunPixels;
        while (end + kRunPixels <= pixels && !WhiteRun(rgb + 3 * end))
            end += kRunPixels;
        end = std::min(end, pixels);
        ConvertPixels(black, rgb + 3 * i, rgbw + 4 * i, end - i);
        i = end;
    }
}

void AddWhiteChannelWithoutBlack(std::uint8_t const* rgb, std::uint8_t* rgbw, std::uint64_t pixels)
{
    for (std::uint64_t i = 0; i < pixels; ++i, rgb += 3, rgbw += 4) {
        rgbw[0] = rgb[0];
        rgbw[1] = rgb[1];
        rgbw[2] = rgb[2];
        rgbw[3] = 0xFF;
    }
}

namespace {

#if defined(__x86_64__)

// Sixteen pixels a step: 48 bytes of RGB are loaded before the 64 of RGBW
// are stored, so a row widened in place reads each step's pixels before
// any write reaches them. Each group of four pixels (12 bytes) is spread
// to four words with a zero fourth byte; black is the word 0, which
// becomes 0x00FFFFFF, every other word gets W = 0xFF.
__attribute__((target("ssse3"))) inline __m128i WidenFour(__m128i twelve)
{
    const __m128i words = _mm_shuffle_epi8(twelve, _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    return _mm_xor_si128(_mm_or_si128(words, _mm_set1_epi32(static_cast<int>(0xFF000000u))),
                         _mm_cmpeq_epi32(words, _mm_setzero_si128()));
}

__attribute__((target("ssse3"))) std::uint64_t WidenDeferredVector(std::uint8_t const* rgb, std::uint8_t* rgbw,
                                                                   std::uint64_t pixels)
{
    std::uint64_t i = 0;
    for (; i + 16 <= pixels; i += 16, rgb += 48, rgbw += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<__m128i const*>(rgb));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<__m128i const*>(rgb + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<__m128i const*>(rgb + 32));
        const __m128i p0 = WidenFour(a);
        const __m128i p1 = WidenFour(_mm_alignr_epi8(b, a, 12));
        const __m128i p2 = WidenFour(_mm_alignr_epi8(c, b, 8));
        const __m128i p3 = WidenFour(_mm_srli_si128(c, 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgbw), p0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgbw + 16), p1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgbw + 32), p2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgbw + 48), p3);
    }
    return i;
}

#else

std::uint64_t WidenDeferredVector(std::uint8_t const*, std::uint8_t*, std::uint64_t)
{
    return 0;
}

#endif

// One pixel at a time: the vector path's tail and fallback.
void WidenDeferredPixels(std::uint8_t const* rgb, std::uint8_t* rgbw, std::uint64_t pixels)
{
    for (std::uint64_t i = 0; i < pixels; ++i, rgb += 3, rgbw += 4) {
        std::uint8_t const r = rgb[0];
        std::uint8_t const g = rgb[1];
        std::uint8_t const b = rgb[2];
        if ((r | g | b) == 0) {
            rgbw[0] = rgbw[1] = rgbw[2] = 0xFF;
            rgbw[3] = 0;
            continue;
        }
        rgbw[0] = r;
        rgbw[1] = g;
        rgbw[2] = b;
        rgbw[3] = 0xFF;
    }
}

}  // namespace

void AddDeferredWhiteChannel(std::uint8_t const* rgb, std::uint8_t* rgbw, std::uint64_t pixels)
{
    std::uint64_t i = 0;
    if (UsesVectorUnit()) {
        i = WidenDeferredVector(rgb, rgbw, pixels);
    } else if constexpr (std::endian::native == std::endian::little) {
        // Black (0, 0, 0) to 0x00FFFFFF, any other pixel to itself with
        // W = 0xFF, without a branch.
        const auto widen = [](std::uint32_t pixel) {
            return (pixel | 0xFF000000u) ^ (0u - static_cast<std::uint32_t>(pixel == 0));
        };
        // Runs of kRunPixels, white ones filled; in the others four pixels
        // a step, read (12 bytes) before their 16 are written. In place,
        // the next pixels begin no earlier than where the writes end.
        for (; i + kRunPixels <= pixels; i += kRunPixels) {
            std::uint8_t const* const from = rgb + 3 * i;
            std::uint8_t* const to = rgbw + 4 * i;
            if (WhiteRun(from)) {
                std::memset(to, 0xFF, 4 * kRunPixels);
                continue;
            }
            for (std::uint64_t k = 0; k < kRunPixels; k += 4) {
                std::uint64_t low;
                std::uint32_t high;
                std::memcpy(&low, from + 3 * k, sizeof low);
                std::memcpy(&high, from + 3 * k + 8, sizeof high);
                const std::uint64_t first = widen(static_cast<std::uint32_t>(low & 0xFFFFFF)) |
                    std::uint64_t{widen(static_cast<std::uint32_t>(low >> 24) & 0xFFFFFF)} << 32;
                const std::uint64_t second = widen(static_cast<std::uint32_t>(low >> 48) | ((high & 0xFF) << 16)) |
                    std::uint64_t{widen(high >> 8)} << 32;
                std::memcpy(to + 4 * k, &first, sizeof first);
                std::memcpy(to + 4 * k + 8, &second, sizeof second);
            }
        }
    }
    WidenDeferredPixels(rgb + 3 * i, rgbw + 4 * i, pixels - i);
}

void CompleteDeferredWhitePixel(std::uint8_t* rgbw)
{
    // Black is complete already; W is 0xFF on every other pixel.
    if (rgbw[3] != 0)
        ConvertPixel(Black(), rgbw, rgbw);
}
