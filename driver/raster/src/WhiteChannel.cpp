#include <raster/WhiteChannel.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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

void AddDeferredWhiteChannel(std::uint8_t const* rgb, std::uint8_t* rgbw, std::uint64_t pixels)
{
    std::uint64_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Black (0, 0, 0) to 0x00FFFFFF, any other pixel to itself with
        // W = 0xFF, without a branch.
        const auto widen = [](std::uint32_t pixel) {
            return (pixel | 0xFF000000u) ^ (0u - static_cast<std::uint32_t>(pixel == 0));
        };
        // Runs of kRunPixels, white ones filled; in the others four pixels
        // a step, read (12 bytes) before their 16 are written. In place,
        // the next pixels begin no earlier than where the writes end.
        for (; i + kRunPixels <= pixels; i += kRunPixels, rgb += 3 * kRunPixels, rgbw += 4 * kRunPixels) {
            if (WhiteRun(rgb)) {
                std::memset(rgbw, 0xFF, 4 * kRunPixels);
                continue;
            }
            for (std::uint64_t k = 0; k < kRunPixels; k += 4) {
                std::uint64_t low;
                std::uint32_t high;
                std::memcpy(&low, rgb + 3 * k, sizeof low);
                std::memcpy(&high, rgb + 3 * k + 8, sizeof high);
                const std::uint64_t first = widen(static_cast<std::uint32_t>(low & 0xFFFFFF)) |
                    std::uint64_t{widen(static_cast<std::uint32_t>(low >> 24) & 0xFFFFFF)} << 32;
                const std::uint64_t second = widen(static_cast<std::uint32_t>(low >> 48) | ((high & 0xFF) << 16)) |
                    std::uint64_t{widen(high >> 8)} << 32;
                std::memcpy(rgbw + 4 * k, &first, sizeof first);
                std::memcpy(rgbw + 4 * k + 8, &second, sizeof second);
            }
        }
    }
    for (; i < pixels; ++i, rgb += 3, rgbw += 4) {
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

void CompleteDeferredWhitePixel(std::uint8_t* rgbw)
{
    // Black is complete already; W is 0xFF on every other pixel.
    if (rgbw[3] != 0)
        ConvertPixel(Black(), rgbw, rgbw);
}
