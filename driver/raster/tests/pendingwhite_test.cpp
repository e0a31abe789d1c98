// The W channel left pending: a page's RGB rows widened a strip at a time,
// through any window of the band and after the disc mask, are the RGBW rows
// the page hands out when it widens the whole band itself.
#include <raster/ADiscMask.h>
#include <raster/ARasterFormatFactory.h>
#include <raster/ARasterPage.h>
#include <raster/PendingWhiteChannel.h>

#include <testsupport/RasterStream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Named: the tests are built in unity batches.
namespace pending_white_test {

// Colours whose black the W channel takes in every way, and white.
constexpr std::array<std::array<std::uint8_t, 3>, 8> kColours{
    {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {51, 153, 102}, {255, 0, 0}, {13, 25, 204}, {1, 1, 1}, {0, 0, 1}}};

// Row y: runs of the colours, shifted from row to row, a white stretch
// longer than a vector step, and every fifth row white.
void Fill(const cups_page_header2_t& h, unsigned, unsigned y, std::span<unsigned char> row)
{
    for (unsigned x = 0; x < h.cupsWidth; ++x) {
        const bool white = y % 5 == 4 || (x + 3 * y) % 60 < 20;
        const auto& c = kColours[white ? 0 : (x * 5 + y) % kColours.size()];
        for (unsigned i = 0; i < 3; ++i)
            row[3 * x + i] = c[i];
    }
}

enum class Kind { kWithBlack, kWithoutBlack, kDeferred };

ARasterPageSetup PageSetup(Kind kind, unsigned width, unsigned height, unsigned margin, bool clipColumns, bool pending)
{
    ARasterPageSetup s;
    s.resolution = {600, 600};
    // The page `margin` pixels narrower on each side than the raster.
    s.pageRect = {0, 0, height * 72.0 / 600, (width - 2.0 * margin) * 72.0 / 600};
    s.paperRect = s.pageRect;
    s.clipColumnsOnly = clipColumns;
    s.addsWhiteChannel = true;
    s.whiteChannelHasBlack = kind != Kind::kWithoutBlack;
    // RGB24_K1 defers the W channel; "RasterFormat_XRGB32_K1" (0x40) holds
    // it in its filler.
    static IRasterFormat* const rgb24k1 =
        ARasterFormatFactory::Instance().CreateRasterFormatById(IRasterFormat::kRGB24_K1);
    s.deviceFormatCode = 0x40;
    if (kind == Kind::kDeferred)
        s.deviceFormat = rgb24k1;
    s.leavesWhitePending = pending;
    s.rowThreads = 1;
    return s;
}

std::vector<std::uint8_t> Rows(const ARasterBand& band)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t r = 0; r < band.GetHeight(); ++r)
        bytes.insert(bytes.end(), band.GetRow(r), band.GetRow(r) + band.GetWidth() * 4);
    return bytes;
}

TEST(PendingWhite, StripsWidenedAsTheWholeBand)
{
    struct Case {
        Kind kind;
        unsigned width;
        unsigned margin;
        bool clipColumns;
        bool masked;
    } const cases[] = {
        {Kind::kWithBlack, 1, 0, false, false},    {Kind::kWithBlack, 17, 0, false, true},
        {Kind::kWithBlack, 70, 3, true, true},     {Kind::kWithBlack, 1203, 0, false, true},
        {Kind::kWithoutBlack, 16, 0, false, true}, {Kind::kWithoutBlack, 70, 5, true, true},
        {Kind::kDeferred, 15, 0, false, true},     {Kind::kDeferred, 70, 0, false, true},
        {Kind::kDeferred, 70, 4, true, true},      {Kind::kDeferred, 1203, 100, true, true},
        {Kind::kDeferred, 33, 16, true, false},
    };
    const unsigned height = 45;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " width " << c.width << " margin " << c.margin
                                        << (c.clipColumns ? " clip columns" : "") << (c.masked ? " masked" : ""));
        testsupport::RasterFile plainFile({testsupport::RasterHeader(c.width, height, CUPS_CSPACE_RGB, 8, 24)}, Fill);
        testsupport::RasterFile pendingFile({testsupport::RasterHeader(c.width, height, CUPS_CSPACE_RGB, 8, 24)}, Fill);
        ARasterPage plain, pending;
        plain.Init(PageSetup(c.kind, c.width, height, c.margin, c.clipColumns, false), plainFile.Descriptor());
        pending.Init(PageSetup(c.kind, c.width, height, c.margin, c.clipColumns, true), pendingFile.Descriptor());
        ASSERT_TRUE(plain.OpenRaster() && plain.ReadNextPage());
        ASSERT_TRUE(pending.OpenRaster() && pending.ReadNextPage());
        ASSERT_EQ(plain.GetUsedColumns(), pending.GetUsedColumns());
        const std::array<std::uint64_t, 2> used = plain.GetUsedColumns();
        // Many edge pixels: a ring of 0.45 and 0.15 of the page.
        const double w = c.width, h = height;
        const ADiscMask mask(w, h, w * 0.45, h * 0.45, w * 0.15, h * 0.15);
        std::uint64_t firstRow = 0;
        UninitializedBytes storage;
        while (plain.GetRemainingLines() != 0) {
            ARasterBand a, b;
            plain.GetBand(a, 19);
            pending.GetBand(b, 19);
            ASSERT_EQ(a.GetHeight(), b.GetHeight());
            ASSERT_EQ(a.GetComponents(), 4U);
            ASSERT_EQ(b.GetComponents(), 3U);
            ASSERT_NE(b.GetPendingWhite(), nullptr);
            if (c.masked) {
                mask.Paint(a, firstRow, used[0], used[1]);
                mask.Paint(b, firstRow, used[0], used[1]);
            }
            // Windows of the band's used columns, and strips of its rows.
            const std::uint64_t columns = used[1] - used[0];
            for (const std::uint64_t skip : {std::uint64_t{0}, std::uint64_t{1}, columns / 3}) {
                if (skip >= columns)
                    continue;
                for (const std::uint64_t rows : {std::uint64_t{1}, std::uint64_t{8}, a.GetHeight()}) {
                    for (std::uint64_t first = 0; first < a.GetHeight(); first += rows) {
                        ARasterBand wa = a, wb = b;
                        for (ARasterBand* window : {&wa, &wb}) {
                            window->SkipRows(static_cast<std::int64_t>(first), 0xFF);
                            window->SetRowCount(static_cast<std::int64_t>(rows), 0xFF);
                            window->SkipColumns(static_cast<std::int64_t>(used[0] + skip), 0xFF);
                            window->SetColumnCount(static_cast<std::int64_t>(columns - skip), 0xFF);
                        }
                        const ARasterBand widened = WidenedRows(wb, storage);
                        ASSERT_EQ(widened.GetComponents(), 4U);
                        ASSERT_EQ(widened.GetHeight(), wa.GetHeight());
                        EXPECT_EQ(widened.IsWhiteChannelDeferred(), wa.IsWhiteChannelDeferred());
                        EXPECT_EQ(widened.GetWhiteInfo(), wb.GetWhiteInfo());
                        ASSERT_EQ(Rows(widened), Rows(wa))
                            << "rows " << firstRow + first << " + " << rows << ", columns from " << used[0] + skip;
                    }
                }
            }
            // The whole band, the columns outside the page's included.
            ASSERT_EQ(Rows(WidenedRows(b, storage)), Rows(a)) << "rows from " << firstRow;
            EXPECT_TRUE(std::equal(a.GetWhiteInfo(), a.GetWhiteInfo() + a.GetHeight(), b.GetWhiteInfo()));
            firstRow += a.GetHeight();
        }
    }
}

// Masked twice, a pixel is blended from what the first mask made of it,
// and painted white it forgets that; set out of order, pixels keep their
// places.
TEST(PendingWhite, PixelsSetAreWidenedInPlaceOfTheirColour)
{
    std::vector<std::uint8_t> rgb(3 * 40, 0);
    PendingWhiteChannel pending;
    pending.Reset(PendingWhiteChannel::kDeferred, rgb.data(), 3 * 20, 2, 18);
    pending.SetPixel(&rgb[3 * 25], {1, 2, 3, 4});
    pending.SetPixel(&rgb[3 * 5], {5, 6, 7, 8});
    pending.SetPixel(&rgb[3 * 6], {9, 9, 9, 9});
    pending.SetPixel(&rgb[3 * 5], {10, 11, 12, 13});
    EXPECT_EQ(pending.CompletePixel(&rgb[3 * 5]), (std::array<std::uint8_t, 4>{10, 11, 12, 13}));
    EXPECT_EQ(pending.CompletePixel(&rgb[3 * 7]), (std::array<std::uint8_t, 4>{255, 255, 255, 0}));
    pending.ForgetPixels(&rgb[3 * 6], 3);
    std::vector<std::uint8_t> rgbw(4 * 40);
    for (std::uint64_t r = 0; r < 2; ++r)
        pending.Widen(&rgb[3 * 20 * r], &rgbw[4 * 20 * r], 20);
    for (std::uint64_t x = 0; x < 40; ++x) {
        std::array<std::uint8_t, 4> expected{255, 255, 255, 0};
        if (x % 20 < 2 || x % 20 >= 18)
            expected = {0, 0, 0, 0};
        if (x == 25)
            expected = {1, 2, 3, 4};
        if (x == 5)
            expected = {10, 11, 12, 13};
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), &rgbw[4 * x])) << "pixel " << x;
    }
}

}  // namespace pending_white_test
