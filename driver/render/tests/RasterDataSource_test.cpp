// The raster data source: plane layout with padding and alignment rows, runs
// of blank and content units, white information, smoothing and refused
// page setups.
#include "render/ARasterDataSourceImplCUPS.h"

#include <raster/ARasterFormatFactory.h>
#include <raster/IRasterDataSourceSetup.h>
#include <raster/IRasterFormat.h>
#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// A page of 8-bit RGB rows (the page's rows white except where listed)
// with settable printer values; it hands out its rows itself.
class FakePage : public IRasterDataSourceSetup, public IRasterBandProvider {
public:
    // The pixels hold one row more than the page, and all start at 0xFF, so a page without ink is
    // blank. The input layout is fixed to RGB24 while the caller picks the output layout; the clip
    // starts as the whole page.
    FakePage(std::uint32_t outputCode, std::uint64_t width, std::uint64_t height)
        : width_(width), height_(height), pixels_((height + 1) * width * 3, 0xFF)
    {
        output_ = ARasterFormatFactory::Instance().CreateRasterFormat(outputCode);
        input_ = ARasterFormatFactory::Instance().CreateRasterFormat(kDataFormatRGB24);
        clip = {0, 0, static_cast<std::int32_t>(height), static_cast<std::int32_t>(width)};
    }
    // Gives back the two formats obtained from the factory in the constructor.
    ~FakePage() override
    {
        output_->Release();
        input_->Release();
    }

    // Paints page row r in a colour.
    void Ink(std::uint64_t r, std::uint8_t red = 10, std::uint8_t green = 200, std::uint8_t blue = 30)
    {
        // Fills the full width of the row. The row number is not checked, so it must lie within
        // the page.
        for (std::uint64_t x = 0; x < width_; ++x) {
            std::uint8_t* p = &pixels_[(r * width_ + x) * 3];
            p[0] = red;
            p[1] = green;
            p[2] = blue;
        }
    }

    // Each successful call rewinds to row 0 and hands out the same pixels again; once pagesLeft is
    // 0 the position stays where it was.
    bool ReadNextPage() override
    {
        if (pagesLeft == 0)
            return false;
        --pagesLeft;
        next_ = 0;
        return true;
    }
    void CloseDump() override { ++dumpsClosed; }
    std::int32_t GetPageNumber() const override { return 1; }
    IRasterFormat* GetDeviceRasterFormat() const override { return output_; }
    IRasterFormat* GetPageRasterFormat() const override { return input_; }
    bool CanSkipWhiteSpace() const override { return whiteInfo; }
    bool UsesLinearCorrection() const override { return smoothing; }
    std::int32_t GetLinearCorrection() const override { return strength; }
    std::array<double, 2> GetRGBScale() const override { return rgbScale; }
    std::array<double, 2> GetKScale() const override { return kScale; }
    std::array<double, 2> ScaleByResolution(std::array<double, 2> scale) const override
    {
        return {600 * scale[0], 600 * scale[1]};
    }
    std::array<std::int32_t, 4> GetClipRect(std::array<double, 2> s) const override
    {
        // Edges are ordered top, left, bottom, right, but the scale is horizontal first, so top
        // and bottom take s[1]. The cast drops the fraction: an edge of 7 at scale 0.5 becomes 3.
        return {static_cast<std::int32_t>(clip[0] * s[1]), static_cast<std::int32_t>(clip[1] * s[0]),
                static_cast<std::int32_t>(clip[2] * s[1]), static_cast<std::int32_t>(clip[3] * s[0])};
    }
    std::array<std::int32_t, 4> GetPadding(std::array<double, 2> s) const override
    {
        return {static_cast<std::int32_t>(padding[0] * s[1]), static_cast<std::int32_t>(padding[1] * s[0]),
                static_cast<std::int32_t>(padding[2] * s[1]), static_cast<std::int32_t>(padding[3] * s[0])};
    }
    std::int32_t GetBandHeight() const override { return maxRunRows; }
    std::int32_t GetBandHeightMultiple() const override { return rowAlignment; }
    std::int32_t GetUnpaddingMultiplier() const override { return widthAlignment; }
    void GetBand(ARasterBand& band, std::uint64_t maxRows) override
    {
        // The band is cut to the smallest of the request, the page's own band size and the rows
        // left; after the last row this gives 0 rows.
        const std::uint64_t n = std::min({maxRows, bandRows, height_ - next_});
        band.Setup(width_, n, 3, 8, width_ * 3);
        // The offset needs next_ before it advances: on a page 8 pixels wide, row 4 starts at byte
        // 4 * 8 * 3 = 96.
        band.AttachStorage(pixels_.data() + next_ * width_ * 3, 0xFF);
        // First is judged before the advance and last after it, so a band that covers the whole
        // page is both and becomes kOnlyBand. With 10 rows and bandRows of 4 the bands are first,
        // middle and last.
        const bool first = next_ == 0;
        next_ += n;
        const bool last = next_ == height_;
        band.SetPosition(first && last ? ARasterBand::kOnlyBand
                         : first       ? ARasterBand::kFirstBand
                         : last        ? ARasterBand::kLastBand
                                       : ARasterBand::kMiddleBand);
        // Counts the rows of this band too, so the last band reports 100.
        band.SetProgress(100.0f * static_cast<float>(next_) / static_cast<float>(height_));
        // Keeps the number of rows asked for, not the number handed out.
        requests.push_back(maxRows);
    }
    void FillBand(ARasterBand& band, std::uint64_t maxRows) override { GetBand(band, maxRows); }

    int pagesLeft = 1;
    int dumpsClosed = 0;
    bool whiteInfo = true;
    bool smoothing = false;
    std::int32_t strength = 0;
    std::array<double, 2> rgbScale{1, 1};
    std::array<double, 2> kScale{1, 1};
    std::array<std::int32_t, 4> clip;
    std::array<std::int32_t, 4> padding{0, 0, 0, 0};
    // The longest run in rows, handed to the data source as the band height; bandRows separately
    // limits what one GetBand call delivers.
    std::int32_t maxRunRows = 128;
    std::int32_t rowAlignment = 1;
    std::int32_t widthAlignment = 1;
    std::uint64_t bandRows = 128;
    std::vector<std::uint64_t> requests;

private:
    std::uint64_t width_, height_, next_ = 0;
    std::vector<std::uint8_t> pixels_;
    IRasterFormat* output_;
    IRasterFormat* input_;
};

struct BandRun {
    std::uint64_t rows;
    std::uint8_t white;
    // Lets whole vectors of runs be compared in one EXPECT_EQ.
    bool operator==(const BandRun&) const = default;
};

// Used by the test framework to print runs when a comparison fails; any white value other than
// 0xFF shows as content.
std::ostream& operator<<(std::ostream& out, const BandRun& run)
{
    return out << "{" << run.rows << (run.white == 0xFF ? " white}" : " content}");
}

// All runs of a page, band after band.
std::vector<BandRun> PageRuns(FakePage& page, std::vector<ARasterBandRef>* refs = nullptr)
{
    ARasterDataSourceImplCUPS source(&page);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(source.StartPage(&page));
    std::vector<BandRun> runs;
    // The end is tested before each fetch, so the runs of the last band are still collected.
    while (!source.IsLastBand()) {
        for (const ARasterBandRef& ref : *source.GetBandRef()) {
            runs.push_back({ref.rows, ref.white});
            if (refs != nullptr)
                refs->push_back(ref);
        }
    }
    source.EndPage(false);
    return runs;
}

} // namespace

TEST(RasterDataSource, RunsOfAlignedUnits)
{
    struct Case {
        const char* name;
        std::uint64_t height;
        // Page rows painted as content; the others stay white.
        std::set<std::uint64_t> inked;
        // Rows are judged in units of this size, and one inked row makes its unit content: with 4,
        // row 9 turns rows 8 to 11 into content. A short last unit is filled up, so 10 rows come
        // out as 12.
        std::int32_t alignment;
        // Also splits runs of the same kind: 16 white rows with a limit of 6 give 6, 6 and 4.
        std::int32_t maxRunRows;
        // When off, even a blank page is reported as content.
        bool whiteInfo;
        std::vector<BandRun> runs;
    };
    const Case cases[] = {
        {"white 0-4, content 5-7, white 8-15", 16, {5, 6, 7}, 4, 128, true, {{4, 0xFF}, {4, 0}, {8, 0xFF}}},
        {"one row of content pulls its unit's rows in", 16, {9}, 4, 128, true, {{8, 0xFF}, {4, 0}, {4, 0xFF}}},
        {"runs end at the longest run", 16, {}, 1, 6, true, {{6, 0xFF}, {6, 0xFF}, {4, 0xFF}}},
        {"white information off: content only", 16, {}, 4, 128, false, {{16, 0}}},
        {"last band padded to the alignment", 10, {0, 1, 2, 3}, 4, 128, true, {{4, 0}, {8, 0xFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePage page(kDataFormatRGB24, 8, c.height);
        for (std::uint64_t r : c.inked)
            page.Ink(r);
        // The settings have to be in place before PageRuns, which builds the data source on this
        // page and starts it.
        page.rowAlignment = c.alignment;
        page.maxRunRows = c.maxRunRows;
        page.whiteInfo = c.whiteInfo;
        EXPECT_EQ(PageRuns(page), c.runs);
    }
}
