// The W channel deferred: a job whose device format is RGB24_K1 gets RGB
// pages with the black left in their colours, and its one-bit black and
// colour planes are still those of the full W channel, the disc ring's
// blended edge pixels included. Other jobs keep the full W channel.
#include <raster/ADiscMask.h>
#include <raster/ARasterFormatFactory.h>
#include <raster/ARasterInfo.h>
#include <raster/ARasterPage.h>
#include <raster/WhiteChannel.h>

#include <testsupport/RasterStream.h>
#include <trvutils/ASharedObject.h>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Named: the tests are built in unity batches.
namespace deferred_white_test {

using Bytes = std::vector<std::uint8_t>;
using Format = ASharedObjectPtr<IRasterFormat>;

// Colours whose black the W channel takes in every way: none, some, all
// (black, greys), two components equal, a level short of white.
constexpr std::array<std::array<std::uint8_t, 3>, 12> kColours{{{255, 255, 255},
                                                                {0, 0, 0},
                                                                {128, 128, 128},
                                                                {1, 1, 1},
                                                                {254, 254, 254},
                                                                {51, 153, 102},
                                                                {255, 0, 0},
                                                                {13, 25, 204},
                                                                {76, 76, 25},
                                                                {0, 0, 1},
                                                                {229, 204, 178},
                                                                {254, 255, 255}}};

// Row y: runs of the colours, shifted from row to row, and a white stretch.
void Fill(const cups_page_header2_t& h, unsigned, unsigned y, std::span<unsigned char> row)
{
    for (unsigned x = 0; x < h.cupsWidth; ++x) {
        const bool white = (x + 3 * y) % 50 < 6;
        const auto& c = kColours[white ? 0 : ((x / 2) * 7 + y) % kColours.size()];
        for (unsigned i = 0; i < 3; ++i)
            row[3 * x + i] = c[i];
    }
}

struct Planes {
    Bytes colour, black, colourWhite, blackWhite;
    bool deferred = false;
    Bytes bands;  // the masked bands' pixels
};

// The page's bands through the ring mask and the extraction to RGB24_K1.
Planes Extract(ARasterPageSetup setup, unsigned size)
{
    testsupport::RasterFile file({testsupport::RasterHeader(size, size, CUPS_CSPACE_RGB, 8, 24)}, Fill);
    setup.resolution = {600, 600};
    setup.pageRect = {0, 0, size * 72.0 / 600, size * 72.0 / 600};
    setup.paperRect = setup.pageRect;
    setup.addsWhiteChannel = true;
    ARasterPage page;
    page.Init(setup, file.Descriptor());
    EXPECT_TRUE(page.OpenRaster());
    EXPECT_TRUE(page.ReadNextPage());
    // Many edge pixels: a ring of 0.45 and 0.15 of the page.
    const ADiscMask mask(size, size, size * 0.45, size * 0.45, size * 0.15, size * 0.15);
    Format output(ARasterFormatFactory::Instance().CreateRasterFormatById(IRasterFormat::kRGB24_K1), false);
    Planes planes;
    std::uint64_t firstRow = 0;
    while (page.GetRemainingLines() != 0) {
        ARasterBand band;
        page.GetBand(band, 16);
        planes.deferred = planes.deferred || band.IsWhiteChannelDeferred();
        mask.Paint(band, firstRow);
        const std::uint64_t rows = band.GetHeight();
        Bytes colour((rows + 1) * size * 3, 0x55), black((rows + 1) * ((size + 7) / 8), 0x55);
        Bytes colourWhite(rows, 0x55), blackWhite(rows, 0x55);
        ARasterBand windows[2], bands[2];
        ARasterInfo infos[2];
        windows[kColorPlane].Setup(size, rows, 3, 8, 0);
        windows[kColorPlane].AttachStorage(colour.data(), 0xFF);
        windows[kColorPlane].SetWhiteInfoStorage(colourWhite.data());
        windows[kBlackPlane].Setup(size, rows, 1, 1, 0);
        windows[kBlackPlane].AttachStorage(black.data(), 0);
        windows[kBlackPlane].SetWhiteInfoStorage(blackWhite.data());
        for (int p : {0, 1}) {
            bands[p] = windows[p];
            infos[p].horizontalFactor = infos[p].verticalFactor = 1;
        }
        output->Extract(page.GetPageRasterFormat(), band, windows, bands, infos);
        const auto append = [](Bytes& to, const Bytes& from, std::uint64_t bytes) {
            to.insert(to.end(), from.begin(), from.begin() + static_cast<std::ptrdiff_t>(bytes));
        };
        append(planes.colour, colour, rows * size * 3);
        append(planes.black, black, rows * ((size + 7) / 8));
        append(planes.colourWhite, colourWhite, rows);
        append(planes.blackWhite, blackWhite, rows);
        append(planes.bands, Bytes(band.GetRow(0), band.GetRow(0) + rows * band.GetRowBytes()),
               rows * band.GetRowBytes());
        firstRow += rows;
    }
    return planes;
}

TEST(DeferredWhite, PlanesOfRGB24K1AsFromTheFullWhiteChannel)
{
    const unsigned size = 101;
    IRasterFormat* rgb24k1 = ARasterFormatFactory::Instance().CreateRasterFormatById(IRasterFormat::kRGB24_K1);
    ARasterPageSetup deferred;
    deferred.deviceFormat = rgb24k1;
    ARasterPageSetup full;
    full.deviceFormatCode = 0x40;  // "RasterFormat_XRGB32_K1": its filler holds W
    const Planes a = Extract(deferred, size);
    const Planes b = Extract(full, size);
    ASSERT_TRUE(a.deferred);
    ASSERT_FALSE(b.deferred);
    ASSERT_NE(a.bands, b.bands) << "the bands themselves differ";
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.black, b.black);
    EXPECT_EQ(a.colourWhite, b.colourWhite);
    // A row's black plane without black pixels is zero either way; marked
    // blank it may be only where the colour plane is too (its ink then
    // decides).
    ASSERT_EQ(a.blackWhite.size(), b.blackWhite.size());
    for (std::size_t r = 0; r < a.blackWhite.size(); ++r) {
        if (a.colourWhite[r] == 0xFF) {
            EXPECT_EQ(a.blackWhite[r], b.blackWhite[r]) << "row " << r;
        }
    }

    // Planes scaled apart, and a printer without black ink, keep the full
    // W channel.
    ARasterPageSetup scaled = deferred;
    scaled.kScale = {0.5, 1};
    EXPECT_FALSE(Extract(scaled, 9).deferred);
    ARasterPageSetup noBlack = deferred;
    noBlack.whiteChannelHasBlack = false;
    EXPECT_FALSE(Extract(noBlack, 9).deferred);
    rgb24k1->Release();
}

// Completing a deferred pixel gives the full W channel's pixel, colour by
// colour; black is complete as it is.
TEST(DeferredWhite, CompletedPixelsAreTheFullOnes)
{
    for (const auto& c : kColours) {
        std::array<std::uint8_t, 4> full{}, deferred{};
        AddWhiteChannel(c.data(), full.data(), 1);
        AddDeferredWhiteChannel(c.data(), deferred.data(), 1);
        if (c == kColours[1]) {
            EXPECT_EQ(deferred, full) << "black";
        } else {
            EXPECT_EQ(deferred, (std::array<std::uint8_t, 4>{c[0], c[1], c[2], 0xFF}));
        }
        CompleteDeferredWhitePixel(deferred.data());
        EXPECT_EQ(deferred, full) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
    }
    // In place, as a row is widened: every pixel of a long row, with a
    // white stretch.
    std::vector<std::uint8_t> row(4 * 103), expected(4 * 103);
    for (std::size_t x = 0; x < 103; ++x) {
        const auto& c = kColours[x >= 30 && x < 70 ? 0 : (x * 5) % kColours.size()];
        for (int i = 0; i < 3; ++i)
            row[103 + 3 * x + i] = c[i];
        AddDeferredWhiteChannel(c.data(), &expected[4 * x], 1);
    }
    AddDeferredWhiteChannel(row.data() + 103, row.data(), 103);
    EXPECT_EQ(row, expected);
}

}  // namespace deferred_white_test
