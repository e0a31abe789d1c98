// The raster page's rows shared among threads: the bands of a page of mixed
// pixels, through a colour profile and given their W channel (whole or
// deferred), are the same byte for byte on one thread and on several, page
// after page.
#include <raster/ARasterPage.h>

#include <raster/ARasterFormatFactory.h>

#include <testsupport/ProcessStatus.h>
#include <testsupport/RasterStream.h>
#include <testsupport/TempFolder.h>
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

// Every band's rows of every page, as one byte string.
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
            for (std::uint64_t y = 0; y < band.GetHeight(); ++y)
                all.insert(all.end(), band.GetRow(y), band.GetRow(y) + band.GetWidth() * band.GetBitsPerPixel() / 8);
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
    const unsigned width = 301, height = 700;
    const testsupport::TempFolder folder;
    const std::string profile = Gamma18Profile(folder);
    // The planes of RGB24_K1: the W channel deferred.
    const ASharedObjectPtr<IRasterFormat> rgb24k1(
        ARasterFormatFactory::Instance().CreateRasterFormatById(IRasterFormat::kRGB24_K1), false);
    struct Case {
        bool profile, white, clipColumns, deferred;
    } const cases[] = {{true, true, false, false},
                       {false, true, true, false},
                       {true, false, false, false},
                       {true, true, true, false},
                       {true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.profile ? "profile " : "") << (c.white ? "W " : "")
                                        << (c.clipColumns ? "clip columns " : "") << (c.deferred ? "deferred" : ""));
        std::vector<std::uint8_t> one;
        for (unsigned threads : {1U, 2U, 4U}) {
            testsupport::RasterFile file({testsupport::RasterHeader(width, height, CUPS_CSPACE_RGB, 8, 24),
                                          testsupport::RasterHeader(width, height / 3, CUPS_CSPACE_RGB, 8, 24)},
                                         fill);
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
            if (c.deferred)
                s.deviceFormat = rgb24k1.Get();
            const std::vector<std::uint8_t> bands = Bands(s, file.Descriptor());
            ASSERT_EQ(bands.size(), std::uint64_t{width} * (height + height / 3) * (c.white ? 4 : 3));
            if (threads == 1) {
                one = bands;
                continue;
            }
            for (std::size_t i = 0; i < bands.size(); ++i)
                ASSERT_EQ(bands[i], one[i]) << threads << " threads, byte " << i;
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
