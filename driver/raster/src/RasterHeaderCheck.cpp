/*
 * Vets a CUPS page header and refuses a bad one with a message naming the page, the field and its
 * value. RasterHeaderFault checks sizes and ranges, RasterColourFault checks that the pixel layout
 * suits the colour space, and both answer an empty string when they find nothing.
 * CheckRasterHeader runs them in that order and turns the first fault into an exception.
 */
#include "RasterHeaderCheck.h"

#include <raster/ARasterPage.h>

#include <trvutils/AQVException.h>

namespace {

std::string Refusal(std::int32_t page, const char* field, std::uint64_t value, const char* why)
{
    return "raster page " + std::to_string(page) + ": " + field + " " + std::to_string(value) + " " + why;
}

}  // namespace

// The number of colours in a space, or 0 for a value it does not know, which RasterColourFault
// reports as a fault.
std::uint32_t RasterColourCount(std::uint32_t space)
{
    switch (space) {
    case CUPS_CSPACE_W:
    case CUPS_CSPACE_K:
    case CUPS_CSPACE_WHITE:
    case CUPS_CSPACE_GOLD:
    case CUPS_CSPACE_SILVER:
    case CUPS_CSPACE_SW:
        return 1;
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_CMY:
    case CUPS_CSPACE_YMC:
    case CUPS_CSPACE_CIEXYZ:
    case CUPS_CSPACE_CIELab:
    case CUPS_CSPACE_SRGB:
    case CUPS_CSPACE_ADOBERGB:
        return 3;
    case CUPS_CSPACE_RGBA:
    case CUPS_CSPACE_CMYK:
    case CUPS_CSPACE_YMCK:
    case CUPS_CSPACE_KCMY:
    case CUPS_CSPACE_GMCK:
    case CUPS_CSPACE_GMCS:
    case CUPS_CSPACE_RGBW:
        return 4;
    case CUPS_CSPACE_KCMYcm:
        return 6;
    default:
        break;
    }
    // The ICC and device spaces are numbered consecutively by colour count, so the distance from
    // the first plus one is the count: CUPS_CSPACE_ICC3 gives 3.
    if (space >= CUPS_CSPACE_ICC1 && space <= CUPS_CSPACE_ICCF)
        return space - CUPS_CSPACE_ICC1 + 1;
    if (space >= CUPS_CSPACE_DEVICE1 && space <= CUPS_CSPACE_DEVICEF)
        return space - CUPS_CSPACE_DEVICE1 + 1;
    return 0;
}

namespace {

// Whether a pixel of `bpp` bits holds the colours of the space, as the
// rasterizers lay them out: side by side in a chunked pixel (three colours of
// fewer than 8 bits padded to four, six 1-bit colours in a byte), one colour
// per pixel of a band or a plane.
bool HoldsColours(const cups_page_header2_t& h, std::uint32_t colours)
{
    const std::uint32_t bpc = h.cupsBitsPerColor;
    const std::uint32_t bpp = h.cupsBitsPerPixel;
    // Outside chunked order each pixel value carries a single colour, so the number of colours
    // plays no part.
    if (Raw(h.cupsColorOrder) != CUPS_ORDER_CHUNKED)
        return bpp == bpc;
    if (bpp == bpc * colours)
        return true;
    // Three 1-bit colours may thus take 3 bits, by the test above, or 4 with padding.
    if (colours == 3 && bpc < 8 && bpp == bpc * 4)
        return true;
    // Six colours deeper than 1 bit are also accepted in four colours' room: at 8 bits per colour,
    // 32 bits per pixel pass as well as 48.
    return colours == 6 && (bpc == 1 ? bpp == 8 : bpp == bpc * 4);
}

}  // namespace

std::string RasterColourFault(const cups_page_header2_t& h, std::int32_t page)
{
    const std::uint32_t colours = RasterColourCount(Raw(h.cupsColorSpace));
    if (colours == 0)
        return Refusal(page, "cupsColorSpace", Raw(h.cupsColorSpace), "is not a colour space");
    if (!HoldsColours(h, colours))
        return "raster page " + std::to_string(page) + ": cupsBitsPerPixel " + std::to_string(h.cupsBitsPerPixel) +
            " does not hold the " + std::to_string(colours) + (colours == 1 ? " colour" : " colours") +
            " of cupsColorSpace " + std::to_string(Raw(h.cupsColorSpace)) + " at cupsBitsPerColor " +
            std::to_string(h.cupsBitsPerColor);
    return {};
}

std::string RasterHeaderFault(const cups_page_header2_t& h, std::int32_t page)
{
    if (h.cupsWidth == 0 || h.cupsWidth > ARasterPage::kMaxWidth)
        return Refusal(page, "cupsWidth", h.cupsWidth, "is not a page width");
    if (h.cupsHeight == 0 || h.cupsHeight > ARasterPage::kMaxHeight)
        return Refusal(page, "cupsHeight", h.cupsHeight, "is not a page height");
    const std::uint32_t bpc = h.cupsBitsPerColor;
    // Must come before the pixel test below, which divides by bpc; a 0 is refused here.
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16)
        return Refusal(page, "cupsBitsPerColor", bpc, "is not 1, 2, 4, 8 or 16");
    if (h.cupsBitsPerPixel == 0 || h.cupsBitsPerPixel % bpc != 0 || h.cupsBitsPerPixel > 64)
        return Refusal(page, "cupsBitsPerPixel", h.cupsBitsPerPixel, "does not hold whole colours");
    if (Raw(h.cupsColorOrder) > CUPS_ORDER_PLANAR)
        return Refusal(page, "cupsColorOrder", Raw(h.cupsColorOrder), "is not a colour order");
    // Computed in 64 bits so that the product cannot wrap. A width of 2481 at 24 bits needs 59544
    // bits, so 7443 bytes per line pass and 7442 are refused; longer, padded lines pass up to the
    // maximum.
    const std::uint64_t rowBits = std::uint64_t{h.cupsWidth} * h.cupsBitsPerPixel;
    if (h.cupsBytesPerLine > ARasterPage::kMaxBytesPerLine || std::uint64_t{h.cupsBytesPerLine} * 8 < rowBits)
        return Refusal(page, "cupsBytesPerLine", h.cupsBytesPerLine, "does not fit the row");
    return {};
}

void CheckRasterHeader(const cups_page_header2_t& header, std::int32_t page)
{
    // The colour check runs only on a header that passed the first, because it does not test the
    // depths itself: with both bit counts 0, a chunked pixel would seem to hold its colours.
    std::string fault = RasterHeaderFault(header, page);
    if (fault.empty())
        fault = RasterColourFault(header, page);
    if (!fault.empty())
        throw trvutils::AQVBadParameterException(fault.c_str());
}
