// A page whose W channel is left pending gives the data source's planes,
// runs and white information byte for byte as the page that widens its
// bands itself: strip by strip on one thread and on several, and whole
// where the planes are scaled.
#include "render/ARasterDataSourceImplCUPS.h"

#include <raster/ARasterFormatFactory.h>
#include <raster/ARasterPage.h>

#include <testsupport/RasterStream.h>
#include <trvutils/ASharedObject.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace {

// Rows of colours whose black the W channel takes in every way, white
// stretches and white rows.
void Fill(const cups_page_header2_t& h, unsigned, unsigned y, std::span<unsigned char> row)
{
    static constexpr std::array<std::array<std::uint8_t, 3>, 6> colours{
        {{0, 0, 0}, {128, 128, 128}, {51, 153, 102}, {255, 0, 0}, {13, 25, 204}, {250, 250, 251}}};
    for (unsigned x = 0; x < h.cupsWidth; ++x) {
        const bool white = y % 7 == 3 || (x + 2 * y) % 40 < 12;
        for (unsigned i = 0; i < 3; ++i)
            row[3 * x + i] = white ? 255 : colours[(x / 3 + y) % colours.size()][i];
    }
}

struct Case {
    bool deferred;
    bool hasBlack;
    double scale;
    unsigned threads;
};

// The bytes of every run of the page's planes, with its rows and white byte.
std::vector<std::uint8_t> Planes(const Case& c, bool pending)
{
    const unsigned width = 301, height = 150, margin = 7;
    testsupport::RasterFile file({testsupport::RasterHeader(width, height, CUPS_CSPACE_RGB, 8, 24)}, Fill);
    // RGB24_K1 defers the W channel; XRGB32_K1 takes it whole.
    const ASharedObjectPtr<IRasterFormat> device(ARasterFormatFactory::Instance().CreateRasterFormatById(
                                                     c.deferred ? IRasterFormat::kRGB24_K1 : IRasterFormat::kXRGB32_K1),
                                                 false);
    ARasterPageSetup s;
    s.resolution = {600, 600};
    s.pageRect = {0, 0, height * 72.0 / 600, (width - 2.0 * margin) * 72.0 / 600};
    s.paperRect = s.pageRect;
    s.deviceFormat = device.Get();
    s.rgbScale = s.kScale = {c.scale, c.scale};
    s.addsWhiteChannel = true;
    s.whiteChannelHasBlack = c.hasBlack;
    s.leavesWhitePending = pending;
    s.clipColumnsOnly = true;
    s.canSkipWhiteSpace = true;
    s.bandHeight = 32;
    s.bandHeightMultiple = 2;
    s.unpaddingMultiplier = 8;
    s.rowThreads = c.threads;
    ARasterPage page;
    page.Init(s, file.Descriptor());
    EXPECT_TRUE(page.OpenRaster());
    ARasterDataSourceImplCUPS source(&page, c.threads);
    std::vector<std::uint8_t> out;
    while (source.StartPage(&page)) {
        while (!source.IsLastBand()) {
            const std::vector<ARasterBandRef>* refs = source.GetBandRef();
            for (const ARasterBandRef& ref : *refs) {
                out.push_back(static_cast<std::uint8_t>(ref.rows));
                out.push_back(ref.white);
                out.insert(out.end(), ref.bytes.data(), ref.bytes.data() + ref.bytes.size());
                out.insert(out.end(), ref.secondaryBytes.data(), ref.secondaryBytes.data() + ref.secondaryBytes.size());
            }
        }
        source.EndPage(false);
    }
    return out;
}

TEST(PendingWhitePlanes, AsFromTheWidenedBands)
{
    const Case cases[] = {
        {true, true, 1, 1},   {true, true, 1, 3},   {false, true, 1, 1},   {false, true, 1, 3},
        {false, false, 1, 3}, {true, true, 0.5, 1}, {false, true, 0.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.deferred ? "deferred" : "full") << (c.hasBlack ? "" : " without black")
                                        << " scale " << c.scale << ", " << c.threads << " threads");
        const std::vector<std::uint8_t> plain = Planes(c, false);
        ASSERT_GT(plain.size(), 1000U);
        EXPECT_TRUE(plain == Planes(c, true));
    }
}

}  // namespace
