// What the raster data source asks of a page: the page's header, formats,
// clipping, padding and the printer's band values. The raster page of the
// front end implements it; it lives here so that the page, which sits below
// the data source, can.
#ifndef RASTER_IRASTERDATASOURCESETUP_H
#define RASTER_IRASTERDATASOURCESETUP_H

#include "raster/ARasterBand.h"

#include <array>
#include <cstdint>

class IRasterFormat;

class IRasterDataSourceSetup {
public:
    virtual ~IRasterDataSourceSetup() = default;

    // Reads the next page header: false at the end of the raster.
    virtual bool ReadNextPage() = 0;
    // Closes the page's raw band dump when one is open.
    virtual void CloseDump() = 0;
    virtual std::int32_t GetPageNumber() const = 0;
    // The renderer's format and the page's format; not retained.
    virtual IRasterFormat* GetDeviceRasterFormat() const = 0;
    virtual IRasterFormat* GetPageRasterFormat() const = 0;
    // The printer wants white information (blank-row detection).
    virtual bool CanSkipWhiteSpace() const = 0;
    // Colour smoothing applies to the job, and at which strength (0 when
    // too weak to matter).
    virtual bool UsesLinearCorrection() const = 0;
    virtual std::int32_t GetLinearCorrection() const = 0;
    // Plane resolution over page resolution, horizontal then vertical.
    virtual std::array<double, 2> GetRGBScale() const = 0;
    virtual std::array<double, 2> GetKScale() const = 0;
    virtual std::array<double, 2> ScaleByResolution(std::array<double, 2> scale) const = 0;
    // Top, left, bottom, right in pixels of the scale pair (x, y): the clip
    // rounded inwards, the padding outwards.
    virtual std::array<std::int32_t, 4> GetClipRect(std::array<double, 2> scale) const = 0;
    virtual std::array<std::int32_t, 4> GetPadding(std::array<double, 2> scale) const = 0;
    // Longest run of page rows in one band reference, row alignment of band
    // references in row units, pixel multiple of plane rows.
    virtual std::int32_t GetBandHeight() const = 0;
    virtual std::int32_t GetBandHeightMultiple() const = 0;
    virtual std::int32_t GetUnpaddingMultiplier() const = 0;
    // The page's next rows, at most maxRows of them.
    virtual void GetBand(ARasterBand& band, std::uint64_t maxRows) = 0;
};

#endif
