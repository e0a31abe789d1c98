/*
 * Keeps just one plane for each band: black if the pixels examined are all pure black or pure
 * white, colour otherwise.
 */
#include "raster/ARasterFormatRGB24AltK8.h"

#include "raster/ARasterBand.h"

bool ARasterFormatRGB24AltK8::IsBlackAndWhite(const ARasterBand& source) const
{
    if (source.IsEmpty())
        return false;
    // Pixels are read as three bytes from each row's start, never past the
    // bytes that hold the row's pixels.
    const std::uint64_t span = (source.GetBitsPerPixel() * source.GetWidth() + source.GetBitOffset()) / 8;
    // The smaller count wins: 10 pixels of 24 bits span 30 bytes, so all 10 are read.
    const std::uint64_t pixels = source.GetWidth() < span / 3 ? source.GetWidth() : span / 3;
    for (std::uint64_t r = 0; r < source.GetHeight(); ++r) {
        const std::uint8_t* p = source.GetRow(r);
        for (std::uint64_t x = 0; x < pixels; ++x, p += 3) {
            if (p[0] != p[1] || p[0] != p[2] || (p[0] != 0 && p[0] != 0xFF))
                return false;
        }
    }
    return true;
}

void ARasterFormatRGB24AltK8::SelectPlanes(const ARasterBand& source, ARasterBand* windows, ARasterBand* bands)
{
    // An empty source counts as colour, so the black plane goes.
    const RasterPlane dropped = IsBlackAndWhite(source) ? kColorPlane : kBlackPlane;
    // The emptied window is what makes Extract pass over this plane.
    windows[dropped].Discard();
    bands[dropped].Discard();
}
