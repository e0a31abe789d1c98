// A band's planes are made strip by strip: each strip of rows is converted,
// gets its black plane and is smoothed while its rows are still in the
// processor's cache, instead of one pass over the whole band for each step.
// Every step sees the rows it would see in a pass over the whole band: the
// smoothing takes rows once they are converted, and its test for a blank
// group of four rows looks only at rows of the same strip.
#include "render/ARasterDataSourceImplCUPS.h"

#include "PlaneRows.h"

#include <raster/AColorSmoothingFilter.h>
#include <raster/IRasterDataSourceSetup.h>
#include <raster/IRasterFormat.h>
#include <raster/PixelRuns.h>

#include <algorithm>

namespace {

// Rows of a strip: small enough that a strip of a 1200 dpi page's source
// and plane rows (about 40 KB a row) stays in the cache.
constexpr std::uint64_t kStripRows = 8;
// Groups of four rows start on a multiple of four: a strip holds whole groups.
static_assert(kStripRows % 4 == 0);

// Rows first to first + rows of a band, with the band's white information;
// nothing is painted.
ARasterBand Strip(const ARasterBand& band, std::uint64_t first, std::uint64_t rows)
{
    if (band.IsEmpty())
        return band;
    ARasterBand strip = band;
    std::uint8_t* white = band.GetWhiteInfo();
    strip.SetWhiteInfoStorage(nullptr);
    strip.SkipRows(static_cast<std::int64_t>(first), 0);
    strip.SetRowCount(static_cast<std::int64_t>(rows), 0);
    strip.SetWhiteInfoStorage(white != nullptr ? white + first : nullptr);
    return strip;
}

}  // namespace

void ARasterDataSourceImplCUPS::MakePlanes()
{
    IRasterFormat* output = setup_->GetDeviceRasterFormat();
    IRasterFormat* input = setup_->GetPageRasterFormat();
    const std::uint64_t rows = currentBand_.GetHeight();
    // Strips need a plane row for each page row in every plane.
    bool strips = true;
    for (std::size_t p = 0; p < planeWindows_.size(); ++p)
        if (!planeWindows_[p].IsEmpty() && (planeInfos_[p].verticalFactor != 1 || planeWindows_[p].GetHeight() != rows))
            strips = false;
    if (!strips) {
        output->Extract(input, currentBand_, planeWindows_.data(), planeBands_.data(), planeInfos_.data());
        if (Smooths()) {
            SmoothRows(0, planeWindows_[kColorPlane].GetHeight());
            FinishSmoothing();
        }
        return;
    }
    // The format picks its planes once, from the whole band.
    output->SelectPlanes(currentBand_, planeWindows_.data(), planeBands_.data());
    const bool smooth = Smooths();
    for (std::uint64_t first = 0; first < rows; first += kStripRows) {
        const std::uint64_t count = std::min(kStripRows, rows - first);
        const ARasterBand source = Strip(currentBand_, first, count);
        std::array<ARasterBand, 2> windows{Strip(planeWindows_[0], first, count),
                                           Strip(planeWindows_[1], first, count)};
        if (!windows[kColorPlane].IsEmpty())
            output->ExtractColor(input, source, windows.data(), planeBands_.data(), planeInfos_.data());
        if (!windows[kBlackPlane].IsEmpty())
            output->ExtractBlack(input, source, windows.data(), planeBands_.data(), planeInfos_.data());
        if (smooth)
            SmoothRows(first, count);
    }
    if (smooth)
        FinishSmoothing();
}

bool ARasterDataSourceImplCUPS::Smooths() const
{
    return smoothingFilter_ != nullptr && !planeBands_[kColorPlane].IsEmpty();
}

void ARasterDataSourceImplCUPS::SmoothRows(std::uint64_t first, std::uint64_t count)
{
    ARasterBand& window = planeWindows_[kColorPlane];
    const std::uint64_t rows = window.GetHeight();
    const std::uint8_t* white = window.GetWhiteInfo();
    if (first == 0)
        blankRowsSmoothed_.clear();
    for (std::uint64_t r = first; r < first + count;) {
        if (white != nullptr && r % 4 == 0) {
            const std::uint64_t group = std::min<std::uint64_t>(4, rows - r);
            if (RowsBlank(window, r, group)) {
                r += group;
                continue;
            }
        }
        smoothingFilter_->ProcessRow(window.GetRow(r));
        if (white != nullptr && white[r] == 0xFF)
            blankRowsSmoothed_.push_back(r);
        ++r;
    }
}

void ARasterDataSourceImplCUPS::FinishSmoothing()
{
    ARasterBand& window = planeWindows_[kColorPlane];
    const bool filler = setup_->GetDeviceRasterFormat()->HasFiller();
    const std::uint64_t pixels = window.GetWidth();
    std::uint8_t* white = window.GetWhiteInfo();
    smoothingFilter_->Flush();
    // The filter changes a group's rows once the group is complete: a merge
    // may have put colour into a row that was blank when handed in.
    for (const std::uint64_t r : blankRowsSmoothed_) {
        const std::uint8_t* row = window.GetRow(r);
        if (filler ? find_if_not_uint32_by_mask_0xFFFFFF00(row, 0xFFFFFFFF, pixels)
                   : find_if_not_uint8(row, 0xFF, pixels * 3))
            white[r] = 0;
    }
}
