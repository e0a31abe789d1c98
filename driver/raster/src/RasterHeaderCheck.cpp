#include "RasterHeaderCheck.h"

#include <raster/ARasterPage.h>

#include <trvutils/AQVException.h>

namespace {

std::string Refusal(std::int32_t page, const char* field, std::uint64_t value, const char* why)
{
    return "raster page " + std::to_string(page) + ": " + field + " " + std::to_string(value) + " " + why;
}

} // namespace

std::string RasterHeaderFault(const cups_page_header2_t& h, std::int32_t page)
{
    if (h.cupsWidth == 0 || h.cupsWidth > ARasterPage::kMaxWidth)
        return Refusal(page, "cupsWidth", h.cupsWidth, "is not a page width");
    if (h.cupsHeight == 0 || h.cupsHeight > ARasterPage::kMaxHeight)
        return Refusal(page, "cupsHeight", h.cupsHeight, "is not a page height");
    const std::uint32_t bpc = h.cupsBitsPerColor;
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16)
        return Refusal(page, "cupsBitsPerColor", bpc, "is not 1, 2, 4, 8 or 16");
    if (h.cupsBitsPerPixel == 0 || h.cupsBitsPerPixel % bpc != 0 || h.cupsBitsPerPixel > 64)
        return Refusal(page, "cupsBitsPerPixel", h.cupsBitsPerPixel, "does not hold whole colours");
    if (Raw(h.cupsColorOrder) > CUPS_ORDER_PLANAR)
        return Refusal(page, "cupsColorOrder", Raw(h.cupsColorOrder), "is not a colour order");
    const std::uint64_t rowBits = std::uint64_t{h.cupsWidth} * h.cupsBitsPerPixel;
    if (h.cupsBytesPerLine > ARasterPage::kMaxBytesPerLine || std::uint64_t{h.cupsBytesPerLine} * 8 < rowBits)
        return Refusal(page, "cupsBytesPerLine", h.cupsBytesPerLine, "does not fit the row");
    return {};
}

void CheckRasterHeader(const cups_page_header2_t& header, std::int32_t page)
{
    const std::string fault = RasterHeaderFault(header, page);
    if (!fault.empty())
        throw trvutils::AQVBadParameterException(fault.c_str());
}
