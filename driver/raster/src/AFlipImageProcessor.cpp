/*
 * Mirrors pixels left to right in place, row by row, leaving the margins where they are.
 * MirrorBand derives the pixel layout from the band's bit depth, then flips the main plane with
 * FlipRGB and the one-bit secondary plane with FlipK1, skipping a plane that has no bytes. Both
 * flips return 0 when done or when there is nothing to move and 1 when they refuse their
 * arguments, which MirrorBand turns into an exception.
 */
#include "raster/AFlipImageProcessor.h"

#include <trvutils/AQVException.h>

#include <algorithm>
#include <cstring>

namespace {

// The direction mask must ask for left to right and nothing else.
bool BadDirection(std::uint32_t direction)
{
    return (direction & 2) != 0 || (direction & 1) == 0;
}

bool GetBit(const std::uint8_t* row, std::uint64_t bit)
{
    // Bit 0 is the leftmost pixel, held in the highest bit of its byte. Bit 10 is therefore in
    // byte 1, shifted down by 5.
    return (row[bit / 8] >> (7 - bit % 8) & 1) != 0;
}

void SetBit(std::uint8_t* row, std::uint64_t bit, bool on)
{
    const auto mask = static_cast<std::uint8_t>(0x80U >> (bit % 8));
    row[bit / 8] = static_cast<std::uint8_t>(on ? row[bit / 8] | mask : row[bit / 8] & ~mask);
}

// A run fits the plane when its last pixel (bit) lies inside the row.
bool RunFits(std::uint64_t first, std::uint64_t count, std::uint64_t unit, std::uint64_t rowUnits)
{
    // Subtracting first avoids the overflow that first + count could have. With 12 units in a row,
    // a run of 5 from 10 fails because only 2 remain.
    return first <= rowUnits && count <= rowUnits - first && unit != 0;
}

}  // namespace

int AFlipImageProcessor::FlipRGB(std::uint8_t* data, std::uint64_t rowBytes, std::uint64_t firstRow,
                                 std::uint64_t first, std::uint64_t rows, std::uint64_t count, std::uint32_t direction,
                                 std::uint32_t components, bool sixteenBit)
{
    // An empty request succeeds before the pointer is looked at, so null data is accepted here.
    if (rows == 0 || count == 0)
        return 0;
    const std::uint64_t pixel = std::uint64_t{components} * (sixteenBit ? 2 : 1);
    if (data == nullptr || rowBytes < pixel)
        return 1;
    if (BadDirection(direction))
        return 1;
    if (count == 1)
        return 0;
    // A run past the row's end would move bytes of the next row or beyond.
    if (!RunFits(first, count, pixel, rowBytes / pixel))
        return 1;
    // Holds one pixel during a swap. Four 16-bit components fill it exactly, so a pixel must not
    // exceed 8 bytes.
    std::uint8_t held[8];
    for (std::uint64_t r = firstRow; r < firstRow + rows; ++r) {
        std::uint8_t* row = data + r * rowBytes;
        std::uint8_t* left = row + first * pixel;
        std::uint8_t* right = row + (first + count - 1) * pixel;
        // The ends move inward until they meet or cross. For first 2 and count 5, pixels 2 and 6
        // swap, then 3 and 5, and the middle pixel 4 stays.
        while (left < right) {
            std::memcpy(held, left, pixel);
            std::memcpy(left, right, pixel);
            std::memcpy(right, held, pixel);
            left += pixel;
            right -= pixel;
        }
    }
    return 0;
}

int AFlipImageProcessor::FlipK1(std::uint8_t* data, std::uint64_t rowBytes, std::uint64_t firstRow,
                                std::uint64_t firstBit, std::uint64_t rows, std::uint64_t count,
                                std::uint32_t direction)
{
    if (rows == 0 || count == 0)
        return 0;
    if (data == nullptr || rowBytes < 1)
        return 1;
    if (BadDirection(direction))
        return 1;
    if (count == 1)
        return 0;
    if (!RunFits(firstBit, count, 1, rowBytes * 8))
        return 1;
    for (std::uint64_t r = firstRow; r < firstRow + rows; ++r) {
        std::uint8_t* row = data + r * rowBytes;
        std::uint64_t left = firstBit;
        std::uint64_t right = firstBit + count - 1;
        for (; left < right; ++left, --right) {
            const bool a = GetBit(row, left);
            const bool b = GetBit(row, right);
            // Equal bits already look the same mirrored, so only differing pairs are written.
            if (a != b) {
                SetBit(row, left, b);
                SetBit(row, right, a);
            }
        }
    }
    return 0;
}

void AFlipImageProcessor::MirrorBand(ARasterBandRef& band) const
{
    std::uint32_t components = 0;
    bool sixteenBit = false;
    switch (band.bitsPerPixel) {
    case 24:
        components = 3;
        break;
    case 32:
        components = 4;
        break;
    case 48:
        components = 3;
        sixteenBit = true;
        break;
    case 64:
        components = 4;
        sixteenBit = true;
        break;
    default:
        throw trvutils::AQVInternalException("Unsupported band format.");
    }
    // Margins wider than the row leave no run.
    const auto runOf = [](std::uint64_t width, std::uint64_t left, std::uint64_t right) {
        // The second test catches a margin sum that wraps around. A width of 100 with margins 10
        // and 20 leaves 70, while a result of 0 makes the flips return without moving anything.
        return left + right >= width || left + right < left ? 0 : width - left - right;
    };
    if (!band.bytes.empty()) {
        // Rows beyond the view are not the band's to move.
        const std::uint64_t rows =
            band.rowBytes == 0 ? band.rows : std::min(band.rows, band.bytes.size() / band.rowBytes);
        if (FlipRGB(band.bytes.data(), band.rowBytes, 0, band.leftMargin, rows,
                    runOf(band.width, band.leftMargin, band.rightMargin), 1, components, sixteenBit) != 0)
            throw trvutils::AQVInternalException("EXCEPTION. Flip...RGB... returned an error.");
    }
    // Widths and margins of this plane count bits, one per pixel. Rows are again capped by the
    // bytes present, and a row size of 0 skips the division and is left for FlipK1 to refuse.
    if (!band.secondaryBytes.empty()) {
        const std::uint64_t rows = band.secondaryRowBytes == 0
            ? band.secondaryRows
            : std::min(band.secondaryRows, band.secondaryBytes.size() / band.secondaryRowBytes);
        if (FlipK1(band.secondaryBytes.data(), band.secondaryRowBytes, 0, band.secondaryLeftMargin, rows,
                   runOf(band.secondaryWidth, band.secondaryLeftMargin, band.secondaryRightMargin), 1) != 0)
            throw trvutils::AQVInternalException("EXCEPTION. FlipK1 returned an error.");
    }
}
