// The limits a raster page header must keep to before anything is sized
// from it.
#ifndef FRONTEND_RASTERHEADERCHECK_H
#define FRONTEND_RASTERHEADERCHECK_H

#include <cups/raster.h>

#include <cstdint>
#include <cstring>
#include <string>

// An enumerated header field as the stream holds it: any value can come in,
// and loading one outside the enumeration as the enumeration is undefined.
template <class Enum>
std::uint32_t Raw(const Enum& field)
{
    static_assert(sizeof(Enum) == sizeof(std::uint32_t));
    std::uint32_t value = 0;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

// The colours of a pixel in a colour space; 0 for a number that names none.
std::uint32_t RasterColourCount(std::uint32_t space);
// The fault of the first field of page `page` (counted from 1) that cannot
// describe a page, naming the field; empty when the header is sound.
std::string RasterHeaderFault(const cups_page_header2_t& header, std::int32_t page);
// The fault of a colour space that names no colours, or of pixels that do
// not hold its colours; empty when they agree.
std::string RasterColourFault(const cups_page_header2_t& header, std::int32_t page);
// Raises the first of those faults as AQVBadParameterException.
void CheckRasterHeader(const cups_page_header2_t& header, std::int32_t page);

#endif
