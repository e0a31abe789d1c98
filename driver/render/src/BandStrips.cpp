// A band's planes are made strip by strip: each strip of rows gets its W
// channel when the page left it pending, is converted and gets its black
// plane while its rows are still in the processor's cache, the strips
// shared among the data source's workers. The colour
// plane is then smoothed in groups of four rows, runs of groups shared among
// the workers: a group depends on the groups before it only through the
// phase of its column grid (the groups completed before it), which is
// counted first. Every step sees the rows it would see in one pass over the
// whole band on one thread.
#include "render/ARasterDataSourceImplCUPS.h"

#include "PlaneRows.h"

#include <raster/AColorSmoothingFilter.h>
#include <raster/IRasterDataSourceSetup.h>
#include <raster/IRasterFormat.h>
#include <raster/PendingWhiteChannel.h>
#include <raster/PixelRuns.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Rows of a strip: small enough that a strip of a 1200 dpi page's source
// and plane rows (about 40 KB a row) stays in the cache.
constexpr std::uint64_t kStripRows = 8;
// Groups of four rows start on a multiple of four: a strip holds whole groups.
static_assert(kStripRows % 4 == 0);
// Rows widened at once where the page left the W channel pending: a 1200
// dpi row is about 23 KB of RGBW.
constexpr std::uint64_t kWidenedRows = 2;
static_assert(kStripRows % kWidenedRows == 0);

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
        const ARasterBand source = WidenedRows(currentBand_, widenedBand_);
        output->Extract(input, source, planeWindows_.data(), planeBands_.data(), planeInfos_.data());
        if (Smooths())
            SmoothBand();
        return;
    }
    // The format picks its planes once, from the whole band; the strips'
    // rows are then independent and shared among the workers.
    output->SelectPlanes(currentBand_, planeWindows_.data(), planeBands_.data());
    const std::uint64_t stripCount = (rows + kStripRows - 1) / kStripRows;
    workers_.Run(
        stripCount,
        [&](std::uint64_t firstStrip, std::uint64_t endStrip) {
            // A band whose W channel is pending gets it here, a few rows at
            // a time, in the thread's own buffer: each step's RGBW rows
            // are converted while they are in the first-level cache.
            thread_local UninitializedBytes widened;
            const std::uint64_t step = currentBand_.GetPendingWhite() != nullptr ? kWidenedRows : kStripRows;
            for (std::uint64_t first = firstStrip * kStripRows; first < std::min(rows, endStrip * kStripRows);
                 first += step) {
                const std::uint64_t count = std::min(step, rows - first);
                const ARasterBand source = WidenedRows(Strip(currentBand_, first, count), widened);
                std::array<ARasterBand, 2> windows{Strip(planeWindows_[0], first, count),
                                                   Strip(planeWindows_[1], first, count)};
                if (!windows[kColorPlane].IsEmpty())
                    output->ExtractColor(input, source, windows.data(), planeBands_.data(), planeInfos_.data());
                if (!windows[kBlackPlane].IsEmpty())
                    output->ExtractBlack(input, source, windows.data(), planeBands_.data(), planeInfos_.data());
            }
        },
        2);
    if (Smooths())
        SmoothBand();
}

bool ARasterDataSourceImplCUPS::Smooths() const
{
    return smoothingFilter_ != nullptr && !planeBands_[kColorPlane].IsEmpty();
}

void ARasterDataSourceImplCUPS::SmoothBand()
{
    ARasterBand& window = planeWindows_[kColorPlane];
    const std::uint64_t rows = window.GetHeight();
    std::uint8_t* white = window.GetWhiteInfo();
    // Groups of four rows from the band's first; a blank group (by the
    // white information) is not smoothed and does not count, the last may
    // be short. The phase each group starts from: the page's groups
    // completed before it.
    const std::uint64_t groups = (rows + 3) / 4;
    std::vector<std::uint8_t> smoothed(groups);
    std::vector<std::int32_t> phases(groups);
    std::int32_t phase = smoothingFilter_->GetPhase();
    for (std::uint64_t g = 0; g < groups; ++g) {
        const std::uint64_t count = std::min<std::uint64_t>(4, rows - 4 * g);
        smoothed[g] = white == nullptr || !RowsBlank(window, 4 * g, count);
        phases[g] = phase;
        if (smoothed[g] && count == 4)
            phase = (phase + 1) % 8;
    }
    const IRasterFormat* output = setup_->GetDeviceRasterFormat();
    const bool filler = output->HasFiller();
    const std::uint64_t pixels = window.GetWidth();
    workers_.Run(
        groups,
        [&](std::uint64_t firstGroup, std::uint64_t endGroup) {
            AColorSmoothingFilter filter(static_cast<std::int32_t>(planeInfos_[kColorPlane].printableWidth),
                                         filler ? 4 : 3,
                                         static_cast<std::uint32_t>(std::max(0, setup_->GetLinearCorrection())));
            filter.SetPhase(phases[firstGroup]);
            // Rows handed in blank: the filter may put colour into them
            // once their group is complete.
            std::vector<std::uint64_t> blankRows;
            for (std::uint64_t g = firstGroup; g < endGroup; ++g) {
                if (!smoothed[g])
                    continue;
                for (std::uint64_t r = 4 * g; r < std::min(rows, 4 * g + 4); ++r) {
                    filter.ProcessRow(window.GetRow(r));
                    if (white != nullptr && white[r] == 0xFF)
                        blankRows.push_back(r);
                }
            }
            filter.Flush();
            for (const std::uint64_t r : blankRows) {
                const std::uint8_t* row = window.GetRow(r);
                if (filler ? find_if_not_uint32_by_mask_0xFFFFFF00(row, 0xFFFFFFFF, pixels)
                           : find_if_not_uint8(row, 0xFF, pixels * 3))
                    white[r] = 0;
            }
        },
        2);
    smoothingFilter_->SetPhase(phase);
}
