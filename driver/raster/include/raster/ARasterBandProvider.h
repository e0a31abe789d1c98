// Cuts every band of a page, read from another provider, to a window of the
// page (top, left, height, width in page pixels).
#ifndef RASTER_ARASTERBANDPROVIDER_H
#define RASTER_ARASTERBANDPROVIDER_H

#include "raster/ARasterBand.h"

#include <cstdint>

class ARasterBandProvider : public IRasterBandProvider {
public:
    explicit ARasterBandProvider(IRasterBandProvider* source) : source_(source) {}

    // Sets the window of a new page; planeCount consecutive requests return
    // the same rows (one per colour plane).
    void SetupBand(std::uint32_t top, std::uint32_t left, std::uint32_t height, std::uint32_t width,
                   std::uint32_t planeCount);
    void FillBand(ARasterBand& band, std::uint64_t maxRows) override;
    // Reads and drops the rest of the page unless cancelled; failures of the
    // exception family end it quietly.
    void DrainBands(bool cancelled);

    // The page's last band has been read.
    bool IsDone() const { return done_; }

private:
    void ReadNext(ARasterBand& band, std::uint64_t maxRows);

    IRasterBandProvider* source_;
    std::uint32_t planeCount_ = 1;
    std::uint32_t lastPlane_ = 0;
    std::uint32_t plane_ = 0;
    std::uint32_t rowsToSkip_ = 0;
    std::uint32_t columnsToSkip_ = 0;
    std::uint32_t rowsToEnd_ = 0;
    std::uint32_t columns_ = 0;
    bool done_ = false;
    bool pageStart_ = true;  // nothing read of the page yet
};

#endif
