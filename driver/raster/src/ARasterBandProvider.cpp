/*
 * Cuts a window of rows and columns out of a page that the source delivers in bands, one plane
 * after the other. SetupBand must come first for each page; FillBand then returns the next band
 * that has something inside the window, until the page's last band sets done_. The row counters
 * are shared by the planes, so they move on only after the last plane of a band.
 */
#include "raster/ARasterBandProvider.h"

#include <trvutils/AQVException.h>

#include <algorithm>
#include <cstdint>

void ARasterBandProvider::SetupBand(std::uint32_t top, std::uint32_t left, std::uint32_t height, std::uint32_t width,
                                    std::uint32_t planeCount)
{
    done_ = false;
    planeCount_ = planeCount == 0 ? 1 : planeCount;
    lastPlane_ = 0;
    plane_ = 0;
    rowsToSkip_ = top;
    columnsToSkip_ = left;
    // Counted from the page's top, so it includes the rows to skip: top 100 and height 50 give
    // 150.
    rowsToEnd_ = top + height;
    columns_ = width;
    pageStart_ = true;
}

void ARasterBandProvider::ReadNext(ARasterBand& band, std::uint64_t maxRows)
{
    if (done_) {
        band = ARasterBand();
        return;
    }
    // Rows above and below the window are dropped by the source when it
    // can, unread; the band after the rows above is still the page's first.
    bool first = false;
    // Only ahead of plane 0, so that all planes lose the same rows. Once the window is used up,
    // all that is left may go.
    if (plane_ == 0 && (rowsToSkip_ != 0 || rowsToEnd_ == 0)) {
        const std::uint64_t dropped = source_->SkipRows(rowsToEnd_ == 0 ? UINT64_MAX : rowsToSkip_);
        rowsToSkip_ -= static_cast<std::uint32_t>(std::min<std::uint64_t>(dropped, rowsToSkip_));
        rowsToEnd_ -= static_cast<std::uint32_t>(std::min<std::uint64_t>(dropped, rowsToEnd_));
        first = pageStart_ && dropped != 0;
    }
    pageStart_ = false;
    // The rows still to skip are asked for on top, so that up to maxRows remain after the cut.
    source_->FillBand(band, maxRows + rowsToSkip_);
    if (first)
        band.MarkAsFirstBand();
    // A band without storage has no rows to keep or skip.
    std::uint64_t kept = 0;
    std::uint64_t skipped = 0;
    if (band.GetData() != nullptr) {
        // The end is cut before the top because rowsToEnd_ still counts the rows to skip: with 10
        // to skip and 30 to the end, a band of 64 becomes 30, then 20.
        kept = band.SetRowCount(rowsToEnd_, 0xFF);
        if (rowsToSkip_ != 0)
            skipped = band.SkipRows(rowsToSkip_, 0xFF);
    }
    lastPlane_ = plane_;
    plane_ = (plane_ + 1) % planeCount_;
    if (plane_ == 0) {
        rowsToSkip_ -= static_cast<std::uint32_t>(skipped);
        rowsToEnd_ -= static_cast<std::uint32_t>(kept);
        if (band.GetPosition() == ARasterBand::kLastBand || band.GetPosition() == ARasterBand::kOnlyBand)
            done_ = true;
    }
}

void ARasterBandProvider::FillBand(ARasterBand& band, std::uint64_t maxRows)
{
    ReadNext(band, maxRows);
    // When the page's first band lies wholly outside the window, the band that replaces it has to
    // take over its role.
    const std::int32_t position = band.GetPosition();
    while (band.IsEmpty()) {
        if (done_)
            return;
        ReadNext(band, maxRows);
        if (position == ARasterBand::kFirstBand || position == ARasterBand::kOnlyBand)
            band.MarkAsFirstBand();
    }
    band.SkipColumns(columnsToSkip_, 0xFF);
    band.SetColumnCount(columns_, 0xFF);
}

void ARasterBandProvider::DrainBands(bool cancelled)
{
    if (cancelled)
        return;
    try {
        while (!done_) {
            ARasterBand band;
            FillBand(band, 128);
        }
    } catch (const trvutils::AQVException&) {
        // The page is being dropped anyway.
    }
}
