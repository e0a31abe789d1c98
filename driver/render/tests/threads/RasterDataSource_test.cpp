// The raster data source: plane layout with padding and alignment rows, runs
// of blank and content units, white information, smoothing and refused
// page setups.
#include "render/ARasterDataSourceImplCUPS.h"

#include <raster/ARasterFormatFactory.h>
#include <raster/IRasterDataSourceSetup.h>
#include <raster/IRasterFormat.h>
#include <testsupport/ProcessStatus.h>
#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// A white page of 8-bit RGB (or RGBW) rows with settable printer values;
// it hands out its rows itself.
class FakePage : public IRasterDataSourceSetup, public IRasterBandProvider {
public:
    FakePage(std::uint32_t outputCode, std::uint64_t width, std::uint64_t height,
             std::uint32_t inputCode = kDataFormatRGB24)
        : width_(width),
          height_(height),
          pixelBytes_(inputCode == kDataFormatRGB24 ? 3 : 4),
          pixels_((height + 1) * width * pixelBytes_, 0xFF)
    {
        output_ = ARasterFormatFactory::Instance().CreateRasterFormat(outputCode);
        input_ = ARasterFormatFactory::Instance().CreateRasterFormat(inputCode);
        clip = {0, 0, static_cast<std::int32_t>(height), static_cast<std::int32_t>(width)};
    }
    ~FakePage() override
    {
        output_->Release();
        input_->Release();
    }

    // Paints page row r in a colour.
    void Ink(std::uint64_t r, std::uint8_t red = 10, std::uint8_t green = 200, std::uint8_t blue = 30)
    {
        for (std::uint64_t x = 0; x < width_; ++x) {
            std::uint8_t* p = &pixels_[(r * width_ + x) * pixelBytes_];
            p[0] = red;
            p[1] = green;
            p[2] = blue;
        }
    }
    const std::uint8_t* Pixel(std::uint64_t x, std::uint64_t y) const
    {
        return &pixels_[(y * width_ + x) * pixelBytes_];
    }
    std::uint8_t* Pixel(std::uint64_t x, std::uint64_t y) { return &pixels_[(y * width_ + x) * pixelBytes_]; }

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
        const std::uint64_t n = std::min({maxRows, bandRows, height_ - next_});
        band.Setup(width_, n, pixelBytes_, 8, width_ * pixelBytes_);
        band.AttachStorage(pixels_.data() + next_ * width_ * pixelBytes_, 0xFF);
        const bool first = next_ == 0;
        next_ += n;
        const bool last = next_ == height_;
        band.SetPosition(first && last ? ARasterBand::kOnlyBand
                             : first   ? ARasterBand::kFirstBand
                             : last    ? ARasterBand::kLastBand
                                       : ARasterBand::kMiddleBand);
        band.SetProgress(100.0f * static_cast<float>(next_) / static_cast<float>(height_));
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
    std::int32_t maxRunRows = 128;
    std::int32_t rowAlignment = 1;
    std::int32_t widthAlignment = 1;
    std::uint64_t bandRows = 128;
    std::vector<std::uint64_t> requests;

private:
    std::uint64_t width_, height_, pixelBytes_, next_ = 0;
    std::vector<std::uint8_t> pixels_;
    IRasterFormat* output_;
    IRasterFormat* input_;
};

struct BandRun {
    std::uint64_t rows;
    std::uint8_t white;
    bool operator==(const BandRun&) const = default;
};

std::ostream& operator<<(std::ostream& out, const BandRun& run)
{
    return out << "{" << run.rows << (run.white == 0xFF ? " white}" : " content}");
}

// A band reference with a copy of its primary rows (the rows it points to
// last only until the next band).
struct Taken {
    ARasterBandRef ref;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> black;  // the secondary rows
};

// All runs of a page, band after band.
std::vector<BandRun> PageRuns(FakePage& page, std::vector<Taken>* refs = nullptr, unsigned threads = 0)
{
    ARasterDataSourceImplCUPS source(&page, threads);
    EXPECT_TRUE(source.StartPage(&page));
    std::vector<BandRun> runs;
    while (!source.IsLastBand()) {
        for (const ARasterBandRef& ref : *source.GetBandRef()) {
            runs.push_back({ref.rows, ref.white});
            if (refs != nullptr)
                refs->push_back({ref, std::vector<std::uint8_t>(ref.bytes.data(), ref.bytes.data() + ref.bytes.size()),
                                 std::vector<std::uint8_t>(ref.secondaryBytes.data(),
                                                           ref.secondaryBytes.data() + ref.secondaryBytes.size())});
        }
    }
    source.EndPage(false);
    return runs;
}

}  // namespace

TEST(RasterDataSource, RunsOfAlignedUnits)
{
    struct Case {
        const char* name;
        std::uint64_t height;
        std::set<std::uint64_t> inked;
        std::int32_t alignment;
        std::int32_t maxRunRows;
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
        page.rowAlignment = c.alignment;
        page.maxRunRows = c.maxRunRows;
        page.whiteInfo = c.whiteInfo;
        EXPECT_EQ(PageRuns(page), c.runs);
    }
}

TEST(RasterDataSource, TopPaddingAndTheFirstRequest)
{
    // Three blank rows above the page: the first band asks for 125 rows so
    // that with the padding it fills 128, a whole number of 4-row units.
    FakePage page(kDataFormatRGB24, 6, 300);
    page.Ink(0);
    page.padding = {3, 0, 0, 0};
    page.rowAlignment = 4;
    std::vector<Taken> refs;
    const std::vector<BandRun> runs = PageRuns(page, &refs);
    ASSERT_GE(page.requests.size(), 2U);
    EXPECT_EQ(page.requests[0], 125U);
    EXPECT_EQ(page.requests[1], 128U);
    ASSERT_GE(runs.size(), 2U);
    EXPECT_EQ(runs[0], (BandRun{4, 0}));  // 3 padding rows and page row 0
    const std::vector<std::uint8_t> padding(refs[0].bytes.data(), refs[0].bytes.data() + 3 * 18);
    EXPECT_EQ(padding, std::vector<std::uint8_t>(3 * 18, 0xFF));
    EXPECT_EQ(refs[0].bytes.data()[3 * 18], 10);
    std::uint64_t rows = 0;
    for (const BandRun& run : runs)
        rows += run.rows;
    EXPECT_EQ(rows, 304U);  // 3 + 300, padded to the alignment
    EXPECT_FLOAT_EQ(refs.back().ref.progress, 100);
}

// A plane's room is made once for a whole band: a first band cut short by
// the rows above the clip is not moved to a larger room at the next band
// (the plane held twice while it was copied).
TEST(RasterDataSource, PlaneRoomIsMadeOnceForAWholeBand)
{
    FakePage page(kDataFormatRGB24, 6, 400);
    page.clip = {100, 0, 400, 6};
    page.Ink(120);
    page.Ink(300);
    std::vector<Taken> refs;
    PageRuns(page, &refs);
    ASSERT_GE(page.requests.size(), 3U);
    ASSERT_FALSE(refs.empty());
    const std::uint8_t* const room = refs.front().ref.bytes.data();
    for (const Taken& taken : refs) {
        const std::uint8_t* const at = taken.ref.bytes.data();
        EXPECT_TRUE(at >= room && at + taken.ref.bytes.size() <= room + 129 * taken.ref.rowBytes)
            << "a band's rows outside the first band's room";
    }
}

// A page's first band meets no fresh memory and starts no thread: its
// planes' room and the row threads are made when the page starts, before
// its rows are read (at a job's first page the rows are rendered meanwhile,
// and the rasterizer would wait on the full pipe for those faults).
TEST(RasterDataSource, ThePageStartMakesTheFirstBandsRoomAndThreads)
{
    // A band of the colour plane: 129 rows of 3 x 4000 bytes, about 1.5 MB.
    FakePage page(kDataFormatRGB24, 4000, 256);
    page.Ink(10);
    page.Ink(200);
    ARasterDataSourceImplCUPS source(&page, 4);
    ASSERT_TRUE(source.StartPage(&page));
    const long threads = testsupport::ProcessStatus("Threads");
    const long resident = testsupport::ProcessStatus("VmRSS");
    ASSERT_GT(threads, 0);
    ASSERT_FALSE(source.GetBandRef()->empty());
    EXPECT_EQ(testsupport::ProcessStatus("Threads"), threads) << "threads started by the first band";
    EXPECT_LT(testsupport::ProcessStatus("VmRSS") - resident, 512) << "kB made resident by the first band";
    source.EndPage(false);
}

TEST(RasterDataSource, ClipBelowTheFirstRowsStillStartsThePage)
{
    FakePage page(kDataFormatRGB24, 6, 40);
    page.bandRows = 8;  // the first bands lie wholly above the clip
    page.clip = {20, 0, 30, 6};
    page.padding = {2, 0, 0, 0};
    page.Ink(20);
    ARasterDataSourceImplCUPS source(&page);
    ASSERT_TRUE(source.StartPage(&page));
    const std::vector<ARasterBandRef>* refs = source.GetBandRef();
    ASSERT_FALSE(refs->empty());
    // Two padding rows, then page row 20.
    EXPECT_EQ((*refs)[0].rows, 2U);
    EXPECT_EQ((*refs)[0].white, 0xFF);
    EXPECT_EQ((*refs)[1].white, 0);
    source.EndPage(false);
    EXPECT_EQ(page.dumpsClosed, 1);
}

TEST(RasterDataSource, MarginsAndWidthAlignment)
{
    // 5 printable pixels, 2 of left padding, rows padded to 8 pixels.
    FakePage page(kDataFormatRGB24, 5, 4);
    page.padding = {0, 2, 0, 0};
    page.widthAlignment = 8;
    page.whiteInfo = false;  // one run of all rows
    page.Ink(1, 1, 2, 3);
    std::vector<Taken> refs;
    PageRuns(page, &refs);
    ASSERT_FALSE(refs.empty());
    const ARasterBandRef& ref = refs[0].ref;
    EXPECT_EQ(ref.width, 8U);
    EXPECT_EQ(ref.rowBytes, 24U);
    EXPECT_EQ(ref.leftMargin, 2U);
    EXPECT_EQ(ref.rightMargin, 1U);
    const std::uint8_t* row1 = refs[0].bytes.data() + 24;
    EXPECT_EQ(std::vector<std::uint8_t>(row1, row1 + 6), std::vector<std::uint8_t>(6, 0xFF));
    EXPECT_EQ(std::vector<std::uint8_t>(row1 + 6, row1 + 9), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::vector<std::uint8_t>(row1 + 21, row1 + 24), std::vector<std::uint8_t>(3, 0xFF));
}

TEST(RasterDataSource, BlackOnlyFormat)
{
    FakePage page(kDataFormatGray8, 6, 8);
    page.Ink(2, 0, 0, 0);
    page.Ink(3, 0, 0, 0);
    page.rowAlignment = 2;
    std::vector<Taken> refs;
    EXPECT_EQ(PageRuns(page, &refs), (std::vector<BandRun>{{2, 0xFF}, {2, 0}, {4, 0xFF}}));
    for (const Taken& taken : refs) {
        const ARasterBandRef& ref = taken.ref;
        EXPECT_EQ(ref.bitsPerPixel, 8U);
        EXPECT_EQ(ref.secondaryRows, 0U);
        EXPECT_TRUE(ref.secondaryBytes.empty());
        EXPECT_EQ(ref.secondaryWidth, 0U);
    }
}

TEST(RasterDataSource, ColourWithBlackPlane)
{
    // RGBW rows: white, colour, white; the black plane rides along.
    FakePage page(kDataFormatRGBW32, 6, 3, kDataFormatRGBW32);
    page.Ink(1);
    std::vector<Taken> refs;
    EXPECT_EQ(PageRuns(page, &refs), (std::vector<BandRun>{{1, 0xFF}, {1, 0}, {1, 0xFF}}));
    ASSERT_EQ(refs.size(), 3U);
    EXPECT_EQ(refs[1].ref.bitsPerPixel, 32U);
    EXPECT_EQ(refs[1].ref.secondaryRows, 1U);
    EXPECT_EQ(refs[1].ref.secondaryBitsPerPixel, 1U);
    EXPECT_EQ(refs[1].ref.secondaryRowBytes, 1U);
    EXPECT_EQ(refs[1].ref.secondaryBytes.size(), 1U);
}

TEST(RasterDataSource, NoSmoothingAtAPrintableWidthOfFourOrLess)
{
    for (const std::uint64_t width : {4U, 5U}) {
        FakePage page(kDataFormatRGB24, width, 4);
        page.smoothing = true;
        page.strength = 8;
        ARasterDataSourceImplCUPS source(&page);
        ASSERT_TRUE(source.StartPage(&page));
        EXPECT_EQ(source.SmoothsColor(), width > 4) << width;
        while (!source.IsLastBand())
            source.GetBandRef();
        source.EndPage(false);
    }
    // Nor a colour plane of 16-bit components: the filter takes 8-bit ones.
    FakePage wide(kDataFormatRGB48, 8, 4);
    wide.smoothing = true;
    wide.strength = 8;
    ARasterDataSourceImplCUPS source(&wide);
    ASSERT_TRUE(source.StartPage(&wide));
    EXPECT_FALSE(source.SmoothsColor());
}

TEST(RasterDataSource, SmoothingMergeMarksABlankRowAsContent)
{
    // Row 1 is white below a row of light ink; at the highest strength the
    // group's merge blends the two, which happens only once the group of
    // four rows is complete: the blank mark of row 1 is tested after it.
    FakePage page(kDataFormatRGB24, 8, 4);
    page.Ink(0, 250, 250, 250);
    page.smoothing = true;
    page.strength = 255;
    page.whiteInfo = false;
    std::vector<Taken> plain;
    PageRuns(page, &plain);
    ASSERT_EQ(plain.size(), 1U);
    const std::uint8_t* row1 = plain[0].bytes.data() + plain[0].ref.rowBytes;
    ASSERT_TRUE(std::any_of(row1, row1 + 24, [](std::uint8_t b) { return b != 0xFF; })) << "no merge";

    FakePage marked(kDataFormatRGB24, 8, 4);
    marked.Ink(0, 250, 250, 250);
    marked.smoothing = true;
    marked.strength = 255;
    EXPECT_EQ(PageRuns(marked), (std::vector<BandRun>{{2, 0}, {2, 0xFF}}));
}

// A band's planes are made and smoothed on several threads: the runs and
// their bytes are those of one thread, for pages of noisy ink (merges in
// pairs, blocks and groups) with white rows and runs of white between, in
// bands whose groups of four do not start on the page's.
TEST(RasterDataSource, PlanesAreTheSameOnAnyNumberOfThreads)
{
    struct Case {
        const char* name;
        std::uint32_t output, input;
        bool whiteInfo;
        std::uint64_t bandRows;
    } const cases[] = {
        {"RGB24 from RGB24", kDataFormatRGB24, kDataFormatRGB24, true, 128},
        {"XRGB32 and K1 from RGBW32", 0x40, kDataFormatRGBW32, true, 30},
        {"RGB24 without white information", kDataFormatRGB24, kDataFormatRGB24, false, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Taken> one;
        for (unsigned threads : {1U, 2U, 4U}) {
            FakePage page(c.output, 203, 301, c.input);
            std::uint32_t noise = 12345;
            for (std::uint64_t y = 0; y < 301; ++y) {
                if (y % 37 < 6)
                    continue;  // white rows
                for (std::uint64_t x = 0; x < 203; ++x) {
                    if ((x / 17 + y / 9) % 5 == 0)
                        continue;  // runs of white
                    noise = noise * 1103515245 + 12345;
                    std::uint8_t* p = page.Pixel(x, y);
                    for (int k = 0; k < 3; ++k)
                        p[k] = static_cast<std::uint8_t>(50 * k + 30 * (x / 23) + (noise >> (16 + 2 * k)) % 7);
                    if (c.input == kDataFormatRGBW32)
                        p[3] = (x + y) % 11 == 0 ? 0 : (x + y) % 3 == 0 ? 0xFF : 0x90;
                }
            }
            page.smoothing = true;
            page.strength = 12;
            page.whiteInfo = c.whiteInfo;
            page.bandRows = c.bandRows;
            std::vector<Taken> refs;
            PageRuns(page, &refs, threads);
            if (threads == 1) {
                one = std::move(refs);
                continue;
            }
            ASSERT_EQ(refs.size(), one.size()) << threads << " threads";
            for (std::size_t i = 0; i < refs.size(); ++i) {
                EXPECT_EQ(refs[i].ref.rows, one[i].ref.rows) << threads << " threads, run " << i;
                EXPECT_EQ(refs[i].ref.white, one[i].ref.white) << threads << " threads, run " << i;
                ASSERT_EQ(refs[i].bytes, one[i].bytes) << threads << " threads, run " << i;
                ASSERT_EQ(refs[i].black, one[i].black) << threads << " threads, black of run " << i;
            }
        }
    }
}

TEST(RasterDataSource, UnusableSetupsAreRefused)
{
    struct Case {
        const char* name;
        void (*spoil)(FakePage&);
        const char* says;
    } const cases[] = {
        {"row alignment 0", [](FakePage& p) { p.rowAlignment = 0; }, "row alignment 0"},
        {"width alignment 0", [](FakePage& p) { p.widthAlignment = 0; }, "width alignment 0"},
        {"colour plane of a third",
         [](FakePage& p) {
             p.rgbScale = {1, 3};
         },
         "plane factor"},
        {"no resolution",
         [](FakePage& p) {
             p.rgbScale = {0, 1};
         },
         "plane factor"},
        {"black rows coarser than the row unit",
         [](FakePage& p) {
             p.kScale = {1, 0.5};
         },
         "row unit"},
        {"padding wider than any row",
         [](FakePage& p) {
             p.padding = {0, 0, 0, 2000000000};
         },
         "too wide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePage page(kDataFormatRGBW32, 6, 4, kDataFormatRGBW32);
        c.spoil(page);
        ARasterDataSourceImplCUPS source(&page);
        try {
            source.StartPage(&page);
            ADD_FAILURE() << "accepted";
        } catch (const trvutils::AQVBadParameterException& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(RasterDataSource, EndOfTheRasterEndsThePages)
{
    FakePage page(kDataFormatRGB24, 4, 4);
    page.pagesLeft = 0;
    ARasterDataSourceImplCUPS source(&page);
    EXPECT_FALSE(source.StartPage(&page));
    ARasterDataSourceImplCUPS unset(&page);
    EXPECT_THROW(unset.StartPage(nullptr), trvutils::AQVNotReadyException);
}
