// Mirrors a band from left to right in place for mirror printing: the
// primary plane by whole pixels, the secondary plane as one bit per pixel.
// Margin pixels stay where they are.
#ifndef RASTER_AFLIPIMAGEPROCESSOR_H
#define RASTER_AFLIPIMAGEPROCESSOR_H

#include "raster/ARasterBandRef.h"

#include <cstdint>

class AFlipImageProcessor {
public:
    // Raises AQVInternalException "Unsupported band format." for a primary
    // plane other than 24, 32, 48 or 64 bits per pixel, and the row
    // routines' refusals as "EXCEPTION. Flip...RGB... returned an error." and
    // "EXCEPTION. FlipK1 returned an error.".
    void MirrorBand(ARasterBandRef& band) const;

    // Row routines: reverse `count` pixels (bits) from `first` in `rows` rows;
    // 0 on success, 1 for a refused request. direction must be 1.
    static int FlipRGB(std::uint8_t* data, std::uint64_t rowBytes, std::uint64_t firstRow, std::uint64_t first,
                       std::uint64_t rows, std::uint64_t count, std::uint32_t direction, std::uint32_t components,
                       bool sixteenBit);
    static int FlipK1(std::uint8_t* data, std::uint64_t rowBytes, std::uint64_t firstRow, std::uint64_t firstBit,
                      std::uint64_t rows, std::uint64_t count, std::uint32_t direction);
};

#endif
