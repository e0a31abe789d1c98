// The raster page with its first page header read ahead: the job knows the
// pre-filters made a page before it begins the printer's job; the page loop
// then gets that page first.
#ifndef RASTERJOB_FIRSTPAGEAHEAD_H
#define RASTERJOB_FIRSTPAGEAHEAD_H

#include <raster/ARasterPage.h>

#include <exception>

class FirstPageAhead : public IRasterDataSourceSetup {
public:
    explicit FirstPageAhead(ARasterPage& page) : page_(page) {}

    // Reads the first page header; false when the stream has no page. A
    // header the page refuses is kept for the page loop, which fails on it
    // after the printer's job has begun (so the job is ended in order).
    bool ReadFirstPage()
    {
        try {
            pending_ = page_.ReadNextPage();
        } catch (...) {
            refusal_ = std::current_exception();
            return true;
        }
        return pending_;
    }

    bool ReadNextPage() override
    {
        if (refusal_) {
            std::exception_ptr refusal = refusal_;
            refusal_ = nullptr;
            std::rethrow_exception(refusal);
        }
        if (pending_) {
            pending_ = false;
            return true;
        }
        return page_.ReadNextPage();
    }
    void CloseDump() override { page_.CloseDump(); }
    std::int32_t GetPageNumber() const override { return page_.GetPageNumber(); }
    IRasterFormat* GetDeviceRasterFormat() const override { return page_.GetDeviceRasterFormat(); }
    IRasterFormat* GetPageRasterFormat() const override { return page_.GetPageRasterFormat(); }
    bool CanSkipWhiteSpace() const override { return page_.CanSkipWhiteSpace(); }
    bool UsesLinearCorrection() const override { return page_.UsesLinearCorrection(); }
    std::int32_t GetLinearCorrection() const override { return page_.GetLinearCorrection(); }
    std::array<double, 2> GetRGBScale() const override { return page_.GetRGBScale(); }
    std::array<double, 2> GetKScale() const override { return page_.GetKScale(); }
    std::array<double, 2> ScaleByResolution(std::array<double, 2> scale) const override
    {
        return page_.ScaleByResolution(scale);
    }
    std::array<std::int32_t, 4> GetClipRect(std::array<double, 2> scale) const override
    {
        return page_.GetClipRect(scale);
    }
    std::array<std::int32_t, 4> GetPadding(std::array<double, 2> scale) const override
    {
        return page_.GetPadding(scale);
    }
    std::int32_t GetBandHeight() const override { return page_.GetBandHeight(); }
    std::int32_t GetBandHeightMultiple() const override { return page_.GetBandHeightMultiple(); }
    std::int32_t GetUnpaddingMultiplier() const override { return page_.GetUnpaddingMultiplier(); }
    void GetBand(ARasterBand& band, std::uint64_t maxRows) override { page_.GetBand(band, maxRows); }

private:
    ARasterPage& page_;
    bool pending_ = false;
    std::exception_ptr refusal_;
};

#endif
