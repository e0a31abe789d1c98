// The band provider: cutting a page's bands to a window, the first-band
// position, the end of the page and draining.
#include "raster/ARasterBandProvider.h"

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A page of `rows` rows of `width` 8-bit pixels, handed out `bandRows` rows
// at a time; the first byte of each row holds the row number.
class PageSource : public IRasterBandProvider {
public:
    // Both buffers have one row more than the page, so the pointers FillBand forms once next_
    // equals rows_ (an empty band) still lie inside them.
    PageSource(std::uint64_t rows, std::uint64_t width, std::uint64_t bandRows)
        : rows_(rows), width_(width), bandRows_(bandRows), pixels_((rows + 1) * width), white_(rows + 1, 0)
    {
        // The row number is stored in one byte, so rows stay distinct only on pages of up to 256
        // rows. The other columns hold 100 + x, which shows where a left cut fell.
        for (std::uint64_t r = 0; r < rows; ++r)
            for (std::uint64_t x = 0; x < width; ++x)
                pixels_[r * width + x] = static_cast<std::uint8_t>(x == 0 ? r : 100 + x);
    }

    void FillBand(ARasterBand& band, std::uint64_t maxRows) override
    {
        // Counted before the throws below, so a failing call is a request too. The throws come
        // before next_ moves, so they use up no rows.
        ++requests;
        if (failWith == 1)
            throw trvutils::AQVInternalException("source failed");
        if (failWith == 2)
            throw std::runtime_error("other failure");
        // With 20 rows, bandRows 8 and maxRows 8, successive calls give 8, 8 and 4 rows, then 0.
        const std::uint64_t n = std::min({maxRows, bandRows_, rows_ - next_});
        band.Setup(width_, n, 1, 8, 0);
        band.AttachStorage(pixels_.data() + next_ * width_, 0);
        band.SetWhiteInfoStorage(white_.data() + next_);
        // Taken before next_ moves, while `last` is taken after; a band that covers the whole page
        // is therefore both and gets kOnlyBand.
        const bool first = next_ == 0;
        next_ += n;
        const bool last = next_ == rows_;
        band.SetPosition(first && last ? ARasterBand::kOnlyBand
                             : first   ? ARasterBand::kFirstBand
                             : last    ? ARasterBand::kLastBand
                                       : ARasterBand::kMiddleBand);
        band.SetProgress(100.0f * next_ / rows_);
    }

    int requests = 0;
    // 1 makes FillBand throw AQVInternalException, 2 std::runtime_error; with 0 it delivers rows.
    int failWith = 0;

private:
    std::uint64_t rows_, width_, bandRows_, next_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> white_;
};

struct Delivered {
    std::uint64_t firstRow, rows;
    std::int32_t position;
};

TEST(RasterBandProvider, CutsBandsToTheWindow)
{
    // For the window of rows 17 to 26 over bands of 8, rows 16 to 23 yield 7 from row 17 and the
    // next band yields 24 to 26. That one stays a middle band because the page goes on below the
    // window.
    struct Case {
        const char* name;
        std::uint64_t pageRows, bandRows;
        std::uint32_t top, height;
        std::vector<Delivered> expected;  // first byte is the first page row delivered
    } cases[] = {
        {"whole page", 20, 8, 0, 20, {{0, 8, 0}, {8, 8, 1}, {16, 4, 2}}},
        // Bands above the window are skipped; the first one handed out
        // carries the first-band position.
        {"window starts in the third band", 40, 8, 17, 10, {{17, 7, 0}, {24, 3, 1}}},
        {"window is the page's last band", 24, 8, 16, 8, {{16, 8, 3}}},
        // Rows below the window are dropped; the page still ends.
        {"window ends early", 40, 8, 0, 5, {{0, 5, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageSource source(c.pageRows, 6, c.bandRows);
        ARasterBandProvider provider(&source);
        provider.SetupBand(c.top, 2, c.height, 3, 1);
        std::vector<Delivered> got;
        // The guard turns a provider that never finishes into a failed IsDone check instead of a
        // hang.
        for (int guard = 0; guard < 20 && !provider.IsDone(); ++guard) {
            ARasterBand band;
            provider.FillBand(band, 8);
            if (band.IsEmpty())
                continue;
            EXPECT_EQ(band.GetWidth(), 3u);
            EXPECT_EQ(band.GetRow(0)[0], 102);  // cut two pixels at the left
            // The cut starts each row at page column 2, so index -2 reaches back to column 0,
            // where the source put the row number.
            got.push_back({band.GetRow(0)[-2], band.GetHeight(), band.GetPosition()});
        }
        EXPECT_TRUE(provider.IsDone());
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].firstRow, c.expected[i].firstRow) << i;
            EXPECT_EQ(got[i].rows, c.expected[i].rows) << i;
            EXPECT_EQ(got[i].position, c.expected[i].position) << i;
        }
    }
}

TEST(RasterBandProvider, SkippedRowsAreMarkedBlank)
{
    PageSource source(16, 4, 16);
    ARasterBandProvider provider(&source);
    provider.SetupBand(3, 0, 5, 4, 1);
    ARasterBand band;
    provider.FillBand(band, 8);
    ASSERT_EQ(band.GetHeight(), 5u);
    // Index -1 is page row 2 and -3 is page row 0, both above the window. The source marks every
    // row 0, so 0xFF here must come from the provider.
    EXPECT_EQ(band.GetWhiteInfo()[-1], 0xFF);
    EXPECT_EQ(band.GetWhiteInfo()[-3], 0xFF);
    EXPECT_EQ(*band.GetWhiteInfoRow(0), 0);
}

TEST(RasterBandProvider, AfterTheLastBandNothingIsRead)
{
    PageSource source(8, 4, 8);
    ARasterBandProvider provider(&source);
    provider.SetupBand(0, 0, 8, 4, 1);
    ARasterBand band;
    provider.FillBand(band, 8);
    EXPECT_TRUE(provider.IsDone());
    const int requests = source.requests;
    provider.DrainBands(false);
    // The band still holds the eight rows of the first call, so finding it empty shows that it was
    // reset.
    provider.FillBand(band, 8);
    EXPECT_TRUE(band.IsEmpty());
    EXPECT_EQ(band.GetPosition(), ARasterBand::kOnlyBand);
    EXPECT_EQ(source.requests, requests);
}

// A source whose last band describes nothing (no storage) ends the page
// instead of failing on the missing storage.
TEST(RasterBandProvider, AStoragelessLastBandEndsThePage)
{
    struct EndsEmpty : IRasterBandProvider {
        void FillBand(ARasterBand& band, std::uint64_t) override
        {
            // Clears what the caller's band held, so from the second call on it has neither rows
            // nor storage.
            band = ARasterBand();
            if (calls++ == 0) {
                band.Setup(4, 2, 1, 8, 0);
                band.AttachStorage(pixels, 0);
                band.SetPosition(ARasterBand::kFirstBand);
            }
        }
        int calls = 0;
        std::uint8_t pixels[12] = {};
    } source;
    ARasterBandProvider provider(&source);
    // The window asks for 10 rows but the source has only 2, so the page cannot end by filling the
    // window.
    provider.SetupBand(0, 0, 10, 4, 1);
    ARasterBand band;
    provider.FillBand(band, 8);
    EXPECT_EQ(band.GetHeight(), 2u);
    EXPECT_FALSE(provider.IsDone());
    EXPECT_NO_THROW(provider.FillBand(band, 8));
    EXPECT_TRUE(band.IsEmpty());
    EXPECT_TRUE(provider.IsDone());
}

TEST(RasterBandProvider, DrainingReadsTheRestUnlessCancelled)
{
    PageSource source(40, 4, 8);
    ARasterBandProvider provider(&source);
    provider.SetupBand(0, 0, 40, 4, 1);
    provider.DrainBands(true);
    EXPECT_EQ(source.requests, 0);
    provider.DrainBands(false);
    EXPECT_TRUE(provider.IsDone());
    // 40 rows in bands of 8 take five requests; the cancelled drain before it made none.
    EXPECT_EQ(source.requests, 5);

    PageSource failing(40, 4, 8);
    ARasterBandProvider quiet(&failing);
    quiet.SetupBand(0, 0, 40, 4, 1);
    failing.failWith = 1;
    EXPECT_NO_THROW(quiet.DrainBands(false));
    // The next drain can only throw if it asks the source again, so the failure swallowed above
    // must not have marked the page as done.
    failing.failWith = 2;
    EXPECT_THROW(quiet.DrainBands(false), std::runtime_error);
    EXPECT_THROW(quiet.FillBand(*std::make_unique<ARasterBand>(), 8), std::runtime_error);
}

}  // namespace
