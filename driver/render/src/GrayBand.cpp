/*
 * Turns a band grey in place: the first three components of each pixel get their common weighted
 * luminance, and a fourth, if present, keeps its value. Channels are taken as 16 bits wide unless
 * they have 8.
 */
#include "render/GrayBand.h"

#include <cstring>

namespace {

// Luminance of the television primaries, in 1/256 steps (77 + 150 + 29).
template <class T>
T Luminance(T r, T g, T b)
{
    // The weights add up to 256, so equal components come back unchanged: 255 gives (65280 + 128)
    // >> 8 = 255. Adding 128 rounds to the nearest step.
    return static_cast<T>((77u * r + 150u * g + 29u * b + 128u) >> 8);
}

}  // namespace

void MakeBandGray(ARasterBand& band)
{
    const std::uint64_t bits = band.GetColorChannelBits();
    if (bits == 0)
        return;
    const std::uint64_t components = band.GetComponents();
    for (std::uint64_t r = 0; r < band.GetHeight(); ++r) {
        std::uint8_t* pixel = band.GetRow(r);
        for (std::uint64_t x = 0; x < band.GetWidth(); ++x) {
            if (bits == 8) {
                const std::uint8_t grey = Luminance<std::uint8_t>(pixel[0], pixel[1], pixel[2]);
                pixel[0] = pixel[1] = pixel[2] = grey;
                pixel += components;
            } else {
                std::uint16_t c[3];
                // Copying through c avoids reading 16-bit values straight from a byte pointer that
                // may not be aligned for them.
                std::memcpy(c, pixel, sizeof c);
                const std::uint16_t grey = Luminance<std::uint16_t>(c[0], c[1], c[2]);
                c[0] = c[1] = c[2] = grey;
                std::memcpy(pixel, c, sizeof c);
                pixel += components * 2;
            }
        }
    }
}
