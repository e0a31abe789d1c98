// The row loop the extraction algorithms share: source row per plane row,
// blank test and fill, white information, and the conversion of rows with
// content.
#ifndef RASTER_SRC_EXTRACTIONROWS_H
#define RASTER_SRC_EXTRACTIONROWS_H

#include "raster/ARasterBand.h"
#include "raster/ARasterInfo.h"

#include <cstdint>
#include <cstring>

// Bytes of a row that hold pixels.
inline std::uint64_t SpanBytes(const ARasterBand& band)
{
    return (band.GetBitsPerPixel() * band.GetWidth() + band.GetBitOffset()) / 8;
}

inline std::uint64_t Min(std::uint64_t a, std::uint64_t b)
{
    return a < b ? a : b;
}

// Source pixels that give plane pixels at horizontal factor h.
inline std::uint64_t SampledPixels(const ARasterBand& source, std::uint64_t h)
{
    return (source.GetWidth() + h - 1) / h;
}

// Whether the source's white information already tells that row `row` is
// white (the page found it so); false for a source without one.
inline bool KnownWhite(const ARasterBand& source, std::uint64_t row)
{
    const std::uint8_t* white = source.GetWhiteInfo();
    return white != nullptr && white[row] == 0xFF;
}

// Runs `convert(planeRow, sourceRow)` for every plane row with content. A
// source row known to be white is blank without a look at its pixels.
template <class IsBlank, class Convert>
void ExtractRows(const ARasterBand& source, ARasterBand& plane, std::uint32_t verticalFactor, std::uint8_t blank,
                 IsBlank isBlank, Convert convert)
{
    const std::uint64_t span = SpanBytes(plane);
    const bool white = plane.GetWhiteInfo() != nullptr;
    for (std::uint64_t r = 0; r < plane.GetHeight(); ++r) {
        const std::uint8_t* s = source.GetRow(r * verticalFactor);
        std::uint8_t* d = plane.GetRow(r);
        if (white) {
            if (KnownWhite(source, r * verticalFactor) || isBlank(s)) {
                std::memset(d, blank, span);
                *plane.GetWhiteInfoRow(r) = 0xFF;
                continue;
            }
            *plane.GetWhiteInfoRow(r) = 0;
        }
        convert(d, s);
    }
}

#endif
