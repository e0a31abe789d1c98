// The raster page's rows shared among threads: the bands of a page of mixed
// pixels, through a colour profile and given their W channel (whole,
// deferred or pending), are the same byte for byte on one thread and on
// several, page after page, and with the next band read ahead on a thread of
// its own.
#include <raster/ARasterPage.h>

#include <raster/ARasterFormatFactory.h>

#include <testsupport/ProcessStatus.h>
#include <testsupport/RasterStream.h>
#include <testsupport/TempFolder.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include "../support/Gamma18Profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

// An RGB profile unlike sRGB, so that the conversion changes the pixels.
std::string Gamma18Profile(const testsupport::TempFolder& folder)
{
    const std::string path = folder / "gamma-1.8.icc";
    EXPECT_TRUE(raster_test::WriteGamma18Profile(path.c_str()));
    return path;
}

// Every band's rows of every page, as one byte string: each row's bytes,
// then its white information when the band has it.
std::vector<std::uint8_t> Bands(const ARasterPageSetup& setup, int descriptor)
{
    ARasterPage page;
    page.Init(setup, descriptor);
    EXPECT_TRUE(page.OpenRaster());
    std::vector<std::uint8_t> all;
    while (page.ReadNextPage()) {
        ARasterBand band;
        while (page.GetRemainingLines() != 0) {
            page.GetBand(band, 128);
            if (band.GetHeight() == 0)
                return all;
            for (std::uint64_t y = 0; y < band.GetHeight(); ++y) {
                all.insert(all.end(), band.GetRow(y), band.GetRow(y) + band.GetWidth() * band.GetBitsPerPixel() / 8);
                if (band.GetWhiteInfo() != nullptr)
                    all.push_back(*band.GetWhiteInfoRow(y));
            }
        }
    }
    return all;
}

TEST(RasterPageThreads, BandsAreTheSameOnAnyNumberOfThreads)
{
    // Rows of runs of white, of one colour and of pixels that change from
    // one to the next, different in every row.
    const auto fill = [](const cups_page_header2_t& h, unsigned page, unsigned y, std::span<unsigned char> row) {
        for (unsigned x = 0; x < h.cupsWidth; ++x) {
            unsigned char* p = &row[x * 3];
            const unsigned zone = (x + 7 * y + 13 * page) % 97;
            if (zone < 30) {
                p[0] = p[1] = p[2] = 255;
            } else if (zone < 50) {
                p[0] = 51, p[1] = 153, p[2] = static_cast<unsigned char>(y);
            } else {
                p[0] = static_cast<unsigned char>(x * 31 + y);
                p[1] = static_cast<unsigned char>(x * y + page);
                p[2] = static_cast<unsigned char>(y * 5 + x / 3);
            }
        }
    };
    // A narrow page read band by band; wide ones, whose bands are read in
    // pieces each worked on while the next is read, one of them cut short
    // within its second band (whose rows are then not handed out).
    struct Shape {
        unsigned width, height;
        long rowsWritten;
    } const shapes[] = {{301, 700, -1}, {2900, 300, -1}, {2900, 300, 150}};
    const testsupport::TempFolder folder;
    const std::string profile = Gamma18Profile(folder);
    // The planes of RGB24_K1: the W channel deferred.
    const ASharedObjectPtr<IRasterFormat> rgb24k1(
        ARasterFormatFactory::Instance().CreateRasterFormatById(IRasterFormat::kRGB24_K1), false);
    struct Case {
        bool profile, white, clipColumns, deferred, pending;
    } const cases[] = {{true, true, false, false, false},  {false, true, true, false, false},
                       {true, false, false, false, false}, {true, true, true, false, false},
                       {true, true, true, true, false},    {true, true, true, false, true},
                       {false, true, false, true, true}};
    for (const Shape& shape : shapes) {
        const unsigned width = shape.width, height = shape.height;
        const bool cut = shape.rowsWritten >= 0;
        // A cut page is the stream's last.
        std::vector<cups_page_header2_t> headers{testsupport::RasterHeader(width, height, CUPS_CSPACE_RGB, 8, 24)};
        if (!cut)
            headers.push_back(testsupport::RasterHeader(width, height / 3, CUPS_CSPACE_RGB, 8, 24));
        const std::uint64_t rows =
            cut ? static_cast<std::uint64_t>(shape.rowsWritten) / 128 * 128 : height + height / 3;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << width << "x" << height << (cut ? " cut " : " ") << (c.profile ? "profile " : "")
                         << (c.white ? "W " : "") << (c.clipColumns ? "clip columns " : "")
                         << (c.deferred ? "deferred " : "") << (c.pending ? "pending" : ""));
            std::vector<std::uint8_t> one;
            // The last: the next band read ahead, on two threads.
            for (unsigned run = 0; run < 4; ++run) {
                const unsigned threads = run < 3 ? 1U << run : 2U;
                testsupport::RasterFile file(headers, fill, shape.rowsWritten);
                ARasterPageSetup s;
                s.resolution = {600, 600};
                // A page narrower than the raster: with clipColumnsOnly only its
                // middle columns are used.
                s.pageRect = {0, 0, height * 72.0 / 600, (width - 40) * 72.0 / 600};
                s.paperRect = s.pageRect;
                s.addsWhiteChannel = c.white;
                s.clipColumnsOnly = c.clipColumns;
                if (c.profile)
                    s.colorProfile = profile;
                s.rowThreads = threads;
                s.leavesWhitePending = c.pending;
                s.readsAhead = run >= 3;
                if (c.deferred)
                    s.deviceFormat = rgb24k1.Get();
                const std::vector<std::uint8_t> bands = Bands(s, file.Descriptor());
                ASSERT_EQ(bands.size(), std::uint64_t{width} * rows * (c.white && !c.pending ? 4 : 3) + rows);
                if (run == 0) {
                    one = bands;
                    continue;
                }
                for (std::size_t i = 0; i < bands.size(); ++i)
                    ASSERT_EQ(bands[i], one[i]) << threads << " threads, byte " << i;
            }
        }
    }
}

// The threads that share a page's rows start when its header is read: a
// job's rows follow their header only once the page is rendered, and the
// first band does not wait for the threads to start.
TEST(RasterPageThreads, ThreadsStartWithThePageHeader)
{
    const auto white = [](const cups_page_header2_t&, unsigned, unsigned, std::span<unsigned char> row) {
        std::memset(row.data(), 0xFF, row.size());
    };
    testsupport::RasterFile file({testsupport::RasterHeader(64, 64, CUPS_CSPACE_RGB, 8, 24)}, white);
    ARasterPageSetup s;
    s.resolution = {600, 600};
    s.pageRect = {0, 0, 64 * 72.0 / 600, 64 * 72.0 / 600};
    s.paperRect = s.pageRect;
    s.rowThreads = 3;
    ARasterPage page;
    page.Init(s, file.Descriptor());
    ASSERT_TRUE(page.OpenRaster());
    const long threads = testsupport::ProcessStatus("Threads");
    ASSERT_TRUE(page.ReadNextPage());
    EXPECT_EQ(testsupport::ProcessStatus("Threads"), threads + 2);
    ARasterBand band;
    page.GetBand(band, 64);
    EXPECT_EQ(band.GetHeight(), 64U);
    EXPECT_EQ(testsupport::ProcessStatus("Threads"), threads + 2);
}

}  // namespace

namespace {

// What a reader sees of a stream, op by op: 'b' a band of 16 rows, 'h' of
// 6 and 'w' of 40, 's' all the page's rows skipped, 'k' a few rows skipped
// (fewer than a band), 'K' 12 rows skipped in bands of 6, 'n' the next page;
// each op's band height, position, first byte and white information, the
// remaining rows or an error.
std::string Transcript(const std::vector<cups_page_header2_t>& pages, long rowsWritten, const std::string& ops,
                       bool readsAhead)
{
    testsupport::RasterFile file(
        pages,
        [](const cups_page_header2_t&, unsigned page, unsigned y, std::span<unsigned char> row) {
            std::memset(row.data(), static_cast<int>((y + 50 * page) & 0xFF), row.size());
        },
        rowsWritten);
    ARasterPageSetup s;
    s.resolution = {600, 600};
    s.pageRect = {0, 0, 100 * 72.0 / 600, 100 * 72.0 / 600};
    s.paperRect = s.pageRect;
    s.rowThreads = 2;
    s.readsAhead = readsAhead;
    ARasterPage page;
    page.Init(s, file.Descriptor());
    EXPECT_TRUE(page.OpenRaster());
    std::string out;
    ARasterBand band;
    for (char op : ops) {
        out += op;
        try {
            switch (op) {
            case 'b':
            case 'h':
            case 'w':
                page.GetBand(band, op == 'b' ? 16 : op == 'h' ? 6 : 40);
                out += std::to_string(band.GetHeight()) + "@" + std::to_string(band.GetPosition());
                if (band.GetHeight() != 0)
                    out += "=" + std::to_string(band.GetRow(0)[0]) + "," + std::to_string(*band.GetWhiteInfoRow(0));
                break;
            case 's':
                out += std::to_string(page.SkipBands(UINT64_MAX, 16));
                break;
            case 'k':
                out += std::to_string(page.SkipBands(5, 16));
                break;
            case 'K':
                out += std::to_string(page.SkipBands(12, 6));
                break;
            case 'n':
                out += page.ReadNextPage() ? "page" : "end";
                break;
            }
        } catch (const trvutils::AQVException& e) {
            out += std::string("!") + e.what();
        }
        out += " " + std::to_string(page.GetRemainingLines()) + "; ";
    }
    return out;
}

// The next band read ahead changes nothing a reader sees: the bands, their
// positions, rows skipped in the middle of a page or at its end, the next
// page after rows left unread, a stream cut short.
TEST(RasterPageThreads, ReadingAheadReadsAsWithout)
{
    const std::vector<cups_page_header2_t> two = {testsupport::RasterHeader(40, 100, CUPS_CSPACE_RGB, 8, 24),
                                                  testsupport::RasterHeader(40, 70, CUPS_CSPACE_RGB, 8, 24)};
    const std::vector<cups_page_header2_t> one = {two[0]};
    struct Case {
        const std::vector<cups_page_header2_t>& pages;
        long rowsWritten;
        const char* ops;
    } const cases[] = {
        {two, -1, "nbbnbbbbbbn"},    // rows left unread before the next page
        {two, -1, "nbsnbbsn"},       // the rest of a page skipped after a band
        {two, -1, "nkbkbbbbbbbbn"},  // a few rows skipped: before a band and after it
        {two, -1, "nbbbbbbbbbbn"},   // every band to the end of the page
        {one, 40, "nbbbbn"},         // a stream cut short: bands, then the cut
        {one, 40, "nbsn"},           // a cut found by a skip
        {one, 40, "nbbn"},           // a cut in the band read ahead, left unread
        // Bands smaller and larger than the band read ahead.
        {two, -1, "nbhhhbwhbwwn"},
        {two, -1, "nbKhbsnbhKwn"},
        {one, 40, "nbhhhhn"},  // the rows before a cut, in smaller bands
        {one, 40, "nbhhhhhn"},
        {one, 40, "nbKhhn"},
        {one, 40, "nbwn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ops);
        const std::string without = Transcript(c.pages, c.rowsWritten, c.ops, false);
        EXPECT_EQ(Transcript(c.pages, c.rowsWritten, c.ops, true), without);
    }
}

}  // namespace
