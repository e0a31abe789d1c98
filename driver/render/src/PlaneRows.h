// Row tests over a plane band's white information, shared by the data
// source's files.
#ifndef RENDER_SRC_PLANEROWS_H
#define RENDER_SRC_PLANEROWS_H

#include <raster/ARasterBand.h>

#include <algorithm>
#include <cstdint>

// Whether every row of a plane band from `first` on, `count` of them, is
// blank. A band without white information has no blank rows.
inline bool RowsBlank(const ARasterBand& band, std::uint64_t first, std::uint64_t count)
{
    const std::uint8_t* white = band.GetWhiteInfo();
    if (white == nullptr)
        return false;
    return std::all_of(white + first, white + first + count, [](std::uint8_t b) { return b == 0xFF; });
}

#endif
