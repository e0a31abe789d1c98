// The geometry of one output plane for the current page.
#ifndef RASTER_ARASTERINFO_H
#define RASTER_ARASTERINFO_H

#include <cstdint>

class ARasterInfo {
public:
    ARasterInfo() = default;
    virtual ~ARasterInfo() = default;
    ARasterInfo(const ARasterInfo&) = default;
    ARasterInfo& operator=(const ARasterInfo&) = default;

    std::uint32_t verticalFactor = 0;    // page rows per plane row
    std::uint32_t horizontalFactor = 0;  // page pixels per plane pixel
    std::uint32_t rowsPerUnit = 0;       // plane rows per row unit of the page
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t rowBytes = 0;
    std::uint32_t printableWidth = 0;  // plane pixels inside the clipping rectangle
    std::uint32_t totalWidth = 0;      // plane pixels per row, margins included
    std::uint32_t leftMargin = 0;
    std::uint32_t rightMargin = 0;  // alignment padding included
};

#endif
