// The data source of a CUPS raster page: cuts every band to the page's clip,
// lays out the printer's colour and black planes with blank margins and
// alignment rows, converts the pixels into them, smooths the colour plane
// when asked and hands out runs of blank or content rows.
#ifndef RENDER_ARASTERDATASOURCEIMPLCUPS_H
#define RENDER_ARASTERDATASOURCEIMPLCUPS_H

#include "render/IRasterDataSource.h"

#include <raster/ARasterBand.h>
#include <raster/ARasterBandProvider.h>
#include <raster/ARasterInfo.h>
#include <raster/RowWorkers.h>
#include <raster/UninitializedBytes.h>

#include <buffers/BandAllocator.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class AColorSmoothingFilter;
class IRasterFormat;

class ARasterDataSourceImplCUPS : public IRasterDataSource {
public:
    // A plane band never takes more bytes than this.
    static constexpr std::uint64_t kMaxPlaneBytes = 256ULL << 20;

    // Bands come from source (not owned), the job's band provider. A band's
    // planes are made on `threads` threads (RowWorkers; 0: as the
    // processors allow); they are the same on any number.
    explicit ARasterDataSourceImplCUPS(IRasterBandProvider* source, unsigned threads = 0);
    ~ARasterDataSourceImplCUPS() override;
    ARasterDataSourceImplCUPS(const ARasterDataSourceImplCUPS&) = delete;
    ARasterDataSourceImplCUPS& operator=(const ARasterDataSourceImplCUPS&) = delete;

    const std::vector<ARasterBandRef>* GetBandRef() override;
    bool IsLastBand() const override;
    // Raises AQVBadParameterException for a setup whose plane geometry is
    // undefined (a plane factor, row unit or alignment of 0).
    bool StartPage(IRasterDataSourceSetup* setup) override;
    void EndPage(bool cancelled) override;

    // The plane geometry of the current page (kBlackPlane, kColorPlane).
    const ARasterInfo& GetPlaneInfo(std::int32_t plane) const { return planeInfos_[plane]; }
    std::uint32_t GetRowUnit() const { return rowUnit_; }
    std::uint32_t GetTopPaddingRows() const { return topPaddingRows_; }
    bool SmoothsColor() const { return smoothingFilter_ != nullptr; }

private:
    ARasterInfo ComputePlaneInfo(std::array<double, 2> ratio, std::int32_t bitsPerPixel, const char* plane) const;
    // Makes each plane's storage hold a whole band, once the page's header
    // is read and before its rows are: the memory is fresh at the job's
    // first page, and the faults of its first touch are then taken while
    // the rasterizer renders, not while it waits on the full pipe (the
    // same for the row threads, started with the page).
    void ReservePlaneStorage(IRasterFormat& output);
    void PreparePlane(std::int32_t plane);
    // Converts, gets the black plane of and smooths the current band, strip
    // by strip where the planes allow (BandStrips.cpp).
    void MakePlanes();
    bool Smooths() const;
    // Smooths the colour plane's band, its groups of four rows shared among
    // the workers, each run from the phase its first group has.
    void SmoothBand();
    void BuildBandRefs();

    IRasterDataSourceSetup* setup_ = nullptr;
    ARasterBandProvider bandProvider_;
    std::unique_ptr<AColorSmoothingFilter> smoothingFilter_;
    bool keepWhiteInfo_ = false;
    bool smoothColor_ = false;
    std::uint32_t maxRunRows_ = 0;
    std::uint32_t rowAlignment_ = 0;
    std::uint32_t rowUnit_ = 0;
    std::uint32_t topPaddingRows_ = 0;
    std::array<ARasterInfo, 2> planeInfos_;
    std::array<std::vector<std::uint8_t>, 2> whiteInfoBuffers_;
    std::vector<std::uint8_t> combinedWhiteInfo_;
    ARasterBand currentBand_;
    std::array<ARasterBand, 2> planeBands_;
    std::array<ARasterBand, 2> planeWindows_;
    std::vector<ARasterBandRef> bandRefs_;
    // Kept from band to band and page to page, in memory mapped for a band
    // (BandAllocator). Growing them fills the new bytes: a four-byte colour
    // plane's filler bytes are not all written by every extraction, and a
    // row must not depend on what the allocator left there.
    std::array<std::vector<std::uint8_t, buffers::BandAllocator<std::uint8_t>>, 2> planeStorage_;
    // A band whose W channel is pending, widened whole where its planes are
    // not made strip by strip.
    UninitializedBytes widenedBand_;
    float lastProgress_ = 0;
    RowWorkers workers_;
};

#endif
