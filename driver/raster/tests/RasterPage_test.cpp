// The raster page: headers and layout codes, geometry (centring, overspray,
// duplex back sides), band positions, and refused or cut streams.
#include <raster/ARasterPage.h>

#include <raster/ARasterFormatFactory.h>
#include <raster/ColorProfileTransform.h>

#include <testsupport/RasterStream.h>
#include <testsupport/TempFolder.h>
#include <trvutils/AQVException.h>

#include "support/Gamma18Profile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

cups_page_header2_t Header(unsigned width, unsigned height, cups_cspace_t space, unsigned bpc, unsigned bpp)
{
    return testsupport::RasterHeader(width, height, space, bpc, bpp);
}

// A raster stream in a temporary file, written with libcups's writer; each
// page's rows hold their row number in every byte. `rowsWritten` below the
// height cuts the last page short.
class RasterFile : public testsupport::RasterFile {
public:
    explicit RasterFile(const std::vector<cups_page_header2_t>& pages, long rowsWritten = -1)
        : testsupport::RasterFile(
              pages,
              [](const cups_page_header2_t&, unsigned, unsigned y, std::span<unsigned char> row) {
                  std::memset(row.data(), static_cast<int>(y & 0xFF), row.size());
              },
              rowsWritten)
    {
    }
};

// The gamma 1.8 profile in the folder.
std::string Gamma18Profile(const testsupport::TempFolder& folder)
{
    const std::string path = folder / "gamma-1.8.icc";
    EXPECT_TRUE(raster_test::WriteGamma18Profile(path.c_str()));
    return path;
}

ARasterPageSetup PageSetup(double width, double height, double resolution)
{
    ARasterPageSetup s;
    s.resolution = {resolution, resolution};
    s.pageRect = {0, 0, height, width};
    s.paperRect = s.pageRect;
    return s;
}

TEST(RasterPage, LayoutCodesOfHeaders)
{
    struct Case {
        cups_cspace_t space;
        unsigned bpc, bpp;
        cups_order_t order;
        std::uint32_t code;
    } const cases[] = {
        {CUPS_CSPACE_K, 1, 1, CUPS_ORDER_CHUNKED, kDataFormatGray8},
        {CUPS_CSPACE_RGB, 8, 24, CUPS_ORDER_CHUNKED, kDataFormatRGB24},
        {CUPS_CSPACE_RGB, 16, 48, CUPS_ORDER_CHUNKED, kDataFormatRGB48},
        {CUPS_CSPACE_RGBW, 8, 32, CUPS_ORDER_CHUNKED, kDataFormatRGBW32},
        {CUPS_CSPACE_RGBW, 16, 64, CUPS_ORDER_CHUNKED, kDataFormatRGBW64},
        {CUPS_CSPACE_CMY, 8, 24, CUPS_ORDER_CHUNKED, kDataFormatUnknown},
        {CUPS_CSPACE_RGB, 8, 8, CUPS_ORDER_BANDED, kDataFormatUnknown},
        {CUPS_CSPACE_CMYK, 8, 32, CUPS_ORDER_CHUNKED, kDataFormatUnknown},
    };
    for (const Case& c : cases) {
        cups_page_header2_t h = Header(10, 3, c.space, c.bpc, c.bpp);
        h.cupsColorOrder = c.order;
        if (c.order == CUPS_ORDER_BANDED)
            h.cupsBytesPerLine = 30;
        RasterFile file({h});
        ARasterPage page;
        page.Init(PageSetup(10 * 72.0 / 600, 3 * 72.0 / 600, 600), file.Descriptor());
        ASSERT_TRUE(page.OpenRaster());
        ASSERT_TRUE(page.ReadNextPage()) << c.space << " " << c.bpp;
        EXPECT_EQ(page.GetPageLayoutCode(), c.code) << c.space << " " << c.bpp;
        EXPECT_EQ(page.GetPageNumber(), 1);
        EXPECT_FALSE(page.ReadNextPage());
    }
}

TEST(RasterPage, NoStreamIsNotReady)
{
    ARasterPage page;
    page.Init(PageSetup(72, 72, 600), -1);
    EXPECT_FALSE(page.OpenRaster());
    EXPECT_THROW(page.ReadNextPage(), trvutils::AQVNotReadyException);
}

// The renderer's format of the job: the code's own format, or the one that
// printer information made (here without the filler component), which the
// page keeps after the caller let go of it.
TEST(RasterPage, DeviceFormatOfTheSetup)
{
    ARasterFormatFactory& factory = ARasterFormatFactory::Instance();
    ARasterPageSetup s = PageSetup(72, 72, 600);
    s.deviceFormatCode = 0x40;
    ARasterPage page;
    page.Init(s, -1);
    ASSERT_NE(page.GetDeviceRasterFormat(), nullptr);
    EXPECT_EQ(page.GetDeviceRasterFormat()->GetName(), trvutils::AQVString("RasterFormat_XRGB32_K1"));

    IRasterFormat* modified = factory.CreateRasterFormat(0x40);
    factory.ModifyRasterFormat(modified, kRemoveFillerComponent);
    s.deviceFormat = modified;
    page.Init(s, -1);
    modified->Release();
    ASSERT_EQ(page.GetDeviceRasterFormat(), modified);
    EXPECT_EQ(page.GetDeviceRasterFormat()->GetName(), trvutils::AQVString("RasterFormat_RGB24_K1"));
    EXPECT_EQ(page.GetDeviceRasterFormat()->GetDataFormat(), 0x40U);
}

// A 600 dpi page of 1000 x 700 pixels; the printable area is smaller than
// the raster and is centred on it.
TEST(RasterPage, GeometryCentresThePrintableArea)
{
    RasterFile file({Header(1000, 700, CUPS_CSPACE_RGB, 8, 24)});
    ARasterPageSetup s = PageSetup(1000 * 72.0 / 600, 700 * 72.0 / 600, 600);
    s.marginLimits = {12, 6, 0, -5};  // 100 and 50 pixels; a negative limit is no limit
    ARasterPage page;
    page.Init(s, file.Descriptor());
    ASSERT_TRUE(page.OpenRaster());
    ASSERT_TRUE(page.ReadNextPage());
    const ARasterRect clip = page.GetClip();
    EXPECT_DOUBLE_EQ(clip.left, 25);
    EXPECT_DOUBLE_EQ(clip.top, 50);
    EXPECT_DOUBLE_EQ(clip.right, 975);
    EXPECT_DOUBLE_EQ(clip.bottom, 650);
    EXPECT_DOUBLE_EQ(page.GetPaddingSizes().left, 50);
    EXPECT_DOUBLE_EQ(page.GetPaddingSizes().top, 100);
    const auto rect = page.GetClipRect({0.5, 0.5});
    EXPECT_EQ(rect, (std::array<std::int32_t, 4>{25, 13, 325, 487}));
    EXPECT_EQ(page.ScaleByResolution({1, 2}), (std::array<double, 2>{600, 1200}));
}

// Overspray wider than the raster: clip left 0 with the excess half taken
// from the left padding; the clip then runs past the right edge by the whole
// overspray, which becomes right padding.
TEST(RasterPage, OversprayPastTheRasterBecomesPadding)
{
    RasterFile file({Header(1000, 600, CUPS_CSPACE_RGB, 8, 24)});
    ARasterPageSetup s = PageSetup(1000 * 72.0 / 600, 600 * 72.0 / 600, 600);
    s.overspray = {0, 200, 0, 200};  // 50 pixels each side
    ARasterPage page;
    page.Init(s, file.Descriptor());
    ASSERT_TRUE(page.OpenRaster());
    ASSERT_TRUE(page.ReadNextPage());
    EXPECT_DOUBLE_EQ(page.GetClip().left, 0);
    EXPECT_DOUBLE_EQ(page.GetPaddingSizes().left, -50);
    EXPECT_DOUBLE_EQ(page.GetClip().right, 1000);
    EXPECT_DOUBLE_EQ(page.GetPaddingSizes().right, 100);
}

// The second page of a long-edge duplex job takes the mirrored top padding;
// a tumbled one does not.
TEST(RasterPage, DuplexBackSides)
{
    for (const bool tumble : {false, true}) {
        cups_page_header2_t h = Header(600, 600, CUPS_CSPACE_RGB, 8, 24);
        h.Duplex = CUPS_TRUE;
        h.Tumble = tumble ? CUPS_TRUE : CUPS_FALSE;
        RasterFile file({h, h});
        ARasterPageSetup s = PageSetup(72, 72, 600);
        s.marginLimits = {0, 0, 12, 0};  // 100 pixels at the bottom
        ARasterPage page;
        page.Init(s, file.Descriptor());
        ASSERT_TRUE(page.OpenRaster());
        ASSERT_TRUE(page.ReadNextPage());
        EXPECT_DOUBLE_EQ(page.GetPaddingSizes().top, 0);
        ARasterBand band;
        page.GetBand(band, 600);
        ASSERT_TRUE(page.ReadNextPage());
        EXPECT_DOUBLE_EQ(page.GetPaddingSizes().top, tumble ? 0 : 100) << tumble;
    }
}

// Band positions and progress, with a height that is no multiple of the
// band rows; asking for more rows than are left gives one only band.
TEST(RasterPage, BandsCoverThePage)
{
    RasterFile file({Header(7, 300, CUPS_CSPACE_RGBW, 8, 32), Header(7, 5, CUPS_CSPACE_RGBW, 8, 32)});
    ARasterPage page;
    page.Init(PageSetup(7 * 72.0 / 600, 300 * 72.0 / 600, 600), file.Descriptor());
    ASSERT_TRUE(page.OpenRaster());
    ASSERT_TRUE(page.ReadNextPage());
    std::vector<std::int32_t> positions;
    std::uint64_t rows = 0;
    ARasterBand band;
    while (page.GetRemainingLines() != 0) {
        page.GetBand(band, 128);
        positions.push_back(band.GetPosition());
        EXPECT_EQ(band.GetRow(0)[0], rows & 0xFF);
        EXPECT_EQ(band.GetComponents(), 4U);
        rows += band.GetHeight();
    }
    EXPECT_EQ(rows, 300U);
    EXPECT_EQ(positions, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(band.GetProgress(), 100);
    ASSERT_TRUE(page.ReadNextPage());
    page.GetBand(band, 128);
    EXPECT_EQ(band.GetPosition(), ARasterBand::kOnlyBand);
    EXPECT_EQ(band.GetHeight(), 5U);
}

// A job that asked the rasterizer for RGB where the device takes RGBW: the
// rows of an 8-bit RGB page come out as RGBW with the W channel added, in
// bands no larger than the bound; a page already RGBW, and any page of a job
// that did not ask, come out as the stream has them. With a colour profile
// an 8-bit RGB page's colours go through it first; other pages keep theirs.
TEST(RasterPage, AddsTheWhiteChannelToRGBPages)
{
    // Row y, pixel x: (51, 153, 102) on even pixels, white on odd ones,
    // black in the last column.
    const auto fill = [](const cups_page_header2_t& h, unsigned, unsigned, std::span<unsigned char> row) {
        const unsigned n = h.cupsBitsPerPixel / 8;
        for (unsigned x = 0; x < h.cupsWidth; ++x) {
            const unsigned char rgb[3] = {51, 153, 102};
            for (unsigned c = 0; c < n; ++c)
                row[x * n + c] = x + 1 == h.cupsWidth ? 0 : x % 2 == 1 ? 255 : c < 3 ? rgb[c] : 7;
        }
    };
    struct Case {
        cups_cspace_t space;
        unsigned bpc, bpp;
        bool asked;
        bool clipColumns;
        bool profile;
        std::uint32_t code;
        unsigned components;
        std::array<std::uint8_t, 4> even;  // pixel 0 of a row
        std::array<std::uint8_t, 4> last;  // the last pixel
    } const cases[] = {
        {CUPS_CSPACE_RGB, 8, 24, true, false, false, kDataFormatRGBW32, 4, {76, 178, 127, 230}, {255, 255, 255, 0}},
        {CUPS_CSPACE_RGB, 8, 24, true, true, false, kDataFormatRGBW32, 4, {76, 178, 127, 230}, {255, 255, 255, 0}},
        {CUPS_CSPACE_RGB, 8, 24, false, false, false, kDataFormatRGB24, 3, {51, 153, 102, 255}, {0, 0, 0, 0}},
        {CUPS_CSPACE_RGBW, 8, 32, true, false, false, kDataFormatRGBW32, 4, {51, 153, 102, 7}, {0, 0, 0, 0}},
        {CUPS_CSPACE_RGB, 16, 48, true, false, false, kDataFormatRGB48, 3, {51, 153, 102, 7}, {0, 0, 0, 0}},
        // 38 135 83 through the profile, then W: 120^3 / 217^2 = 36.7.
        {CUPS_CSPACE_RGB, 8, 24, true, false, true, kDataFormatRGBW32, 4, {74, 171, 119, 219}, {255, 255, 255, 0}},
        {CUPS_CSPACE_RGB, 8, 24, true, true, true, kDataFormatRGBW32, 4, {74, 171, 119, 219}, {255, 255, 255, 0}},
        {CUPS_CSPACE_RGB, 8, 24, false, true, true, kDataFormatRGB24, 3, {38, 135, 83, 255}, {0, 0, 0, 0}},
        {CUPS_CSPACE_RGBW, 8, 32, true, false, true, kDataFormatRGBW32, 4, {51, 153, 102, 7}, {0, 0, 0, 0}},
        {CUPS_CSPACE_RGB, 16, 48, true, false, true, kDataFormatRGB48, 3, {51, 153, 102, 7}, {0, 0, 0, 0}},
    };
    const testsupport::TempFolder folder;
    const std::string profile = Gamma18Profile(folder);
    const unsigned width = 9;
    const unsigned height = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.space << " " << c.bpp << (c.asked ? " asked" : "")
                                        << (c.clipColumns ? " clip columns" : "") << (c.profile ? " profile" : ""));
        testsupport::RasterFile file({Header(width, height, c.space, c.bpc, c.bpp)}, fill);
        ARasterPageSetup s = PageSetup(width * 72.0 / 600, height * 72.0 / 600, 600);
        s.addsWhiteChannel = c.asked;
        s.clipColumnsOnly = c.clipColumns;
        if (c.profile)
            s.colorProfile = profile;
        ARasterPage page;
        page.Init(s, file.Descriptor());
        ASSERT_TRUE(page.OpenRaster());
        ASSERT_TRUE(page.ReadNextPage());
        EXPECT_EQ(page.GetPageLayoutCode(), c.code);
        EXPECT_EQ(page.GetHeader().cupsBitsPerPixel, c.bpp) << "the header stays the stream's";
        std::uint64_t rows = 0;
        ARasterBand band;
        while (page.GetRemainingLines() != 0) {
            page.GetBand(band, 128);
            ASSERT_NE(band.GetHeight(), 0U);
            ASSERT_EQ(band.GetComponents(), c.components);
            ASSERT_EQ(band.GetRowBytes(), std::uint64_t{width} * band.GetBitsPerPixel() / 8);
            for (std::uint64_t y = 0; y < band.GetHeight(); ++y) {
                const std::uint8_t* row = band.GetRow(y);
                const std::size_t n = band.GetBitsPerPixel() / 8;
                for (std::size_t i = 0; i < std::min<std::size_t>(n, 4); ++i) {
                    ASSERT_EQ(row[i], c.even[i]) << "row " << rows + y << " component " << i;
                    ASSERT_EQ(row[(width - 1) * n + i], c.last[i]) << "row " << rows + y << " component " << i;
                    ASSERT_EQ(row[n + i], 255) << "white stays white, row " << rows + y << " component " << i;
                }
            }
            rows += band.GetHeight();
        }
        EXPECT_EQ(rows, height);
        EXPECT_FALSE(page.ReadNextPage());
    }
}

// The page looks at each row of an 8-bit RGB page once: a row whose used
// columns are white is marked so in the band's white information (its W
// channel then white too); ink outside the used columns does not count.
// Pages of other layouts carry no white information.
TEST(RasterPage, MarksTheRowsItFindsWhite)
{
    // Row y % 4: 0 white, 1 ink in the middle, 2 ink in the first column
    // only, 3 one byte of 0xFE in the last used column.
    const unsigned width = 20;
    const auto fill = [](const cups_page_header2_t& h, unsigned, unsigned y, std::span<unsigned char> row) {
        std::memset(row.data(), 0xFF, row.size());
        const unsigned n = h.cupsBitsPerPixel / 8;
        if (y % 4 == 1)
            row[10 * n] = 0;
        if (y % 4 == 2)
            row[0] = 0;
        if (y % 4 == 3)
            row[(width - 3) * n + 2] = 0xFE;
    };
    struct Case {
        cups_cspace_t space;
        unsigned bpp;
        bool white, clipColumns;
        const char* marks;  // of rows 0 to 3; empty: no white information
    } const cases[] = {
        {CUPS_CSPACE_RGB, 24, false, false, "W..."}, {CUPS_CSPACE_RGB, 24, true, false, "W..."},
        {CUPS_CSPACE_RGB, 24, false, true, "W.W."},  {CUPS_CSPACE_RGB, 24, true, true, "W.W."},
        {CUPS_CSPACE_RGBW, 32, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << (c.white ? " W" : "") << (c.clipColumns ? " clip columns" : ""));
        testsupport::RasterFile file({Header(width, 300, c.space, 8, c.bpp)}, fill);
        // The page is 4 columns narrower than the raster: 2 on each side unused.
        ARasterPageSetup s = PageSetup((width - 4) * 72.0 / 600, 300 * 72.0 / 600, 600);
        s.addsWhiteChannel = c.white;
        s.clipColumnsOnly = c.clipColumns;
        ARasterPage page;
        page.Init(s, file.Descriptor());
        ASSERT_TRUE(page.OpenRaster());
        ASSERT_TRUE(page.ReadNextPage());
        std::uint64_t rows = 0;
        ARasterBand band;
        while (page.GetRemainingLines() != 0) {
            page.GetBand(band, 128);
            if (*c.marks == '\0') {
                EXPECT_EQ(band.GetWhiteInfo(), nullptr);
                break;
            }
            ASSERT_NE(band.GetWhiteInfo(), nullptr);
            for (std::uint64_t y = 0; y < band.GetHeight(); ++y) {
                const bool white = c.marks[(rows + y) % 4] == 'W';
                ASSERT_EQ(band.GetWhiteInfo()[y], white ? 0xFF : 0) << "row " << rows + y;
                if (white && c.white) {
                    ASSERT_EQ(band.GetRow(y)[2 * 4 + 3], 0xFF) << "W of a white row, row " << rows + y;
                }
            }
            rows += band.GetHeight();
        }
    }
}

// Runs of one colour are converted once and copied, and a row like the one
// above takes its converted pixels: every pixel as lcms2 converts it on its
// own, whatever the runs, and only the rows' pixels are written (not the
// bytes between rows).
TEST(RasterPage, ProfileConversionOfRunsAndMixedPixels)
{
    const testsupport::TempFolder folder;
    const std::string path = Gamma18Profile(folder);
    // Rows of 40 pixels, 130 bytes apart: a run of 20, 15 alike (too short
    // to count as a run), mixed pixels, a run of white to the row's end.
    // The last row is like the one above it.
    const std::size_t pixels = 40, stride = 130, rows = 4;
    std::vector<std::uint8_t> page(rows * stride, 0x5A);
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t x = 0, y = std::min<std::size_t>(row, 2); x < pixels; ++x) {
            std::uint8_t* p = &page[row * stride + x * 3];
            const std::uint8_t rgb[3] = {std::uint8_t(x < 20       ? 51
                                                          : x < 35 ? 200
                                                          : x < 38 ? x * 7 + y
                                                                   : 255),
                                         std::uint8_t(x < 20       ? 153
                                                          : x < 35 ? 10
                                                          : x < 38 ? 99
                                                                   : 255),
                                         std::uint8_t(x < 20       ? 102
                                                          : x < 35 ? 30
                                                          : x < 38 ? 3 * y
                                                                   : 255)};
            std::memcpy(p, rgb, 3);
        }
    std::vector<std::uint8_t> want = page;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHTRANSFORM reference = cmsCreateTransform(srgb, TYPE_RGB_8, profile, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < pixels; ++x)
            cmsDoTransform(reference, &want[y * stride + x * 3], &want[y * stride + x * 3], 1);
    cmsDeleteTransform(reference);
    cmsCloseProfile(profile);
    cmsCloseProfile(srgb);
    ASSERT_EQ(want[0], 38) << "the patch's red through gamma 1.8";

    const auto transform = ColorProfileTransform::ForProfile(path);
    EXPECT_EQ(ColorProfileTransform::ForProfile(path), transform) << "made once per profile";
    transform->Apply(page.data(), pixels, rows, stride);
    for (std::size_t i = 0; i < page.size(); ++i)
        ASSERT_EQ(page[i], want[i]) << "row " << i / stride << " byte " << i % stride;
}

// A profile that cannot be used fails the job before its first page, with
// the file's name.
TEST(RasterPage, RefusesProfilesItCannotUse)
{
    const testsupport::TempFolder folder;
    testsupport::WriteFile(folder / "text.icc", "not a profile\n");
    testsupport::WriteFile(folder / "empty.icc", "");
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE gray = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    ASSERT_TRUE(cmsSaveProfileToFile(gray, (folder / "gray.icc").c_str()));
    cmsCloseProfile(gray);
    cmsFreeToneCurve(curve);
    struct Case {
        const char* name;
        const char* says;
    } const cases[] = {
        {"missing.icc", "cannot be opened"},
        {"text.icc", "is no colour profile"},
        {"empty.icc", "is no colour profile"},
        {"gray.icc", "is no RGB colour profile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ARasterPageSetup s = PageSetup(10, 10, 72);
        s.colorProfile = folder / c.name;
        ARasterPage page;
        try {
            page.Init(s, -1);
            ADD_FAILURE() << "accepted";
        } catch (const trvutils::AQVBadParameterException& e) {
            const std::string said = "colour profile \"" + s.colorProfile + "\" " + c.says;
            EXPECT_EQ(std::string(e.what()).substr(0, said.size()), said);
        }
    }
}

TEST(RasterPage, DiscDiametersOfTheHeader)
{
    cups_page_header2_t h = Header(8, 8, CUPS_CSPACE_RGB, 8, 24);
    h.cupsInteger[1] = 1180;
    h.cupsInteger[2] = 240;
    cups_page_header2_t d = h;
    std::strcpy(d.cupsString[3], "defaultDiameters");
    RasterFile file({h, d});
    ARasterPage page;
    page.Init(PageSetup(8 * 72.0 / 600, 8 * 72.0 / 600, 600), file.Descriptor());
    ASSERT_TRUE(page.OpenRaster());
    ASSERT_TRUE(page.ReadNextPage());
    EXPECT_FLOAT_EQ(page.GetOuterDiameter(), 1180);
    EXPECT_FLOAT_EQ(page.GetInnerDiameter(), 240);
    EXPECT_FALSE(page.UsesDefaultDiameters());
    ARasterBand band;
    page.GetBand(band, 100);
    ASSERT_TRUE(page.ReadNextPage());
    EXPECT_TRUE(page.UsesDefaultDiameters());
}

// Headers libcups reads but that describe no page we can print are refused
// by name.
TEST(RasterPage, BadHeadersNameTheirField)
{
    struct Case {
        const char* field;
        void (*spoil)(cups_page_header2_t&);
    } const cases[] = {
        {"cupsBitsPerColor",
         [](cups_page_header2_t& h) {
             h.cupsBitsPerColor = 3;
             h.cupsBitsPerPixel = 24;
         }},
        {"cupsWidth",
         [](cups_page_header2_t& h) {
             h.cupsWidth = ARasterPage::kMaxWidth + 1;
             h.cupsBytesPerLine = (ARasterPage::kMaxWidth + 1) * 3;
         }},
        {"cupsHeight", [](cups_page_header2_t& h) { h.cupsHeight = ARasterPage::kMaxHeight + 1; }},
        {"cupsColorOrder", [](cups_page_header2_t& h) { h.cupsColorOrder = static_cast<cups_order_t>(7); }},
        // Headers that contradict themselves.
        {"cupsBitsPerPixel 24 does not hold the 4 colours of cupsColorSpace 6",
         [](cups_page_header2_t& h) { h.cupsColorSpace = CUPS_CSPACE_CMYK; }},
        {"cupsBitsPerPixel 16 does not hold the 1 colour of cupsColorSpace 3",
         [](cups_page_header2_t& h) {
             h.cupsColorSpace = CUPS_CSPACE_K;
             h.cupsBitsPerPixel = 16;
         }},
        {"cupsBitsPerPixel 24 does not hold the 3 colours of cupsColorSpace 1 at cupsBitsPerColor 8",
         [](cups_page_header2_t& h) { h.cupsColorOrder = CUPS_ORDER_BANDED; }},
    };
    std::vector<std::string> refusedByLibcups;
    for (const Case& c : cases) {
        cups_page_header2_t h = Header(16, 4, CUPS_CSPACE_RGB, 8, 24);
        c.spoil(h);
        RasterFile file({h}, 0);
        ARasterPage page;
        page.Init(PageSetup(72, 72, 600), file.Descriptor());
        ASSERT_TRUE(page.OpenRaster());
        try {
            if (!page.ReadNextPage()) {
                refusedByLibcups.push_back(c.field);
                continue;
            }
            ADD_FAILURE() << c.field << " accepted";
        } catch (const trvutils::AQVBadParameterException& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(refusedByLibcups, (std::vector<std::string>{}));
}

// A stream cut in the middle of a page: the whole bands before the cut are
// delivered (libcups hands out no part of a short read), the band at the cut
// is an empty last band, and reading on reports the cut.
TEST(RasterPage, CutStreamIsReported)
{
    RasterFile file({Header(16, 100, CUPS_CSPACE_RGB, 8, 24)}, 40);
    ARasterPage page;
    page.Init(PageSetup(72, 72, 600), file.Descriptor());
    ASSERT_TRUE(page.OpenRaster());
    ASSERT_TRUE(page.ReadNextPage());
    ARasterBand band;
    page.GetBand(band, 16);
    page.GetBand(band, 16);
    EXPECT_EQ(band.GetPosition(), ARasterBand::kMiddleBand);
    page.GetBand(band, 16);
    EXPECT_EQ(band.GetHeight(), 0U);
    EXPECT_EQ(band.GetPosition(), ARasterBand::kLastBand);
    EXPECT_EQ(page.GetRemainingLines(), 68U);
    try {
        page.ReadNextPage();
        ADD_FAILURE() << "cut accepted";
    } catch (const trvutils::AQVBadParameterException& e) {
        EXPECT_NE(std::string(e.what()).find("cupsHeight"), std::string::npos) << e.what();
    }
}

}  // namespace

namespace {

std::string FileText(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, got);
        std::fclose(f);
    }
    return text;
}

}  // namespace

// Each page is reported (number, header, clip and padding) and, with dumps,
// its rows go whole to a file named after the job, the page and its size:
// rows read in bands and rows skipped alike, all their columns. Without the
// two hooks nothing is reported or written.
TEST(RasterPage, ReportsEachPageAndDumpsItsRows)
{
    cups_page_header2_t first = Header(4, 3, CUPS_CSPACE_RGB, 8, 24);
    cups_page_header2_t second = Header(2, 5, CUPS_CSPACE_K, 8, 8);
    second.Duplex = CUPS_TRUE;
    RasterFile file({first, second});
    char folder[] = "/tmp/rasterdumpXXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    std::vector<std::string> reports;
    std::vector<std::string> dumps;
    ARasterPageSetup s = PageSetup(4 * 72.0 / 600, 3 * 72.0 / 600, 600);
    s.jobId = 42;
    s.clipColumnsOnly = true;
    s.pageReport = [&](const std::string& text) { reports.push_back(text); };
    s.openRawDump = [&](const std::string& name) {
        dumps.push_back(name);
        return ::open((std::string(folder) + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    };
    ARasterPage page;
    page.Init(s, file.Descriptor());
    ASSERT_TRUE(page.OpenRaster());
    ASSERT_TRUE(page.ReadNextPage());
    ARasterBand band;
    page.GetBand(band, 2);
    page.GetBand(band, 2);
    page.CloseDump();
    ASSERT_TRUE(page.ReadNextPage());  // the second page's rows are skipped whole
    EXPECT_FALSE(page.ReadNextPage());
    page.CloseDump();

    ASSERT_EQ(dumps, (std::vector<std::string>{"42(1)-4x3.3.raw", "42(2)-2x5.1.raw"}));
    EXPECT_EQ(FileText(std::string(folder) + "/" + dumps[0]),
              std::string(12, '\0') + std::string(12, '\1') + std::string(12, '\2'));
    EXPECT_EQ(FileText(std::string(folder) + "/" + dumps[1]), std::string("\0\0\1\1\2\2\3\3\4\4", 10));
    for (const std::string& name : dumps)
        std::remove((std::string(folder) + "/" + name).c_str());
    ::rmdir(folder);

    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].rfind("Page Number: 1\nMedia Class:      \n", 0), 0u) << reports[0];
    for (const char* line : {"\nDuplex:           CUPS_FALSE\n", "\ncupsWidth:        4(pixels)\n",
                             "\ncupsColorSpace:   CUPS_CSPACE_RGB\n", "\ncupsColorOrder:   CUPS_ORDER_CHUNKED\n",
                             "\nClipping Rect: top= 0 left= 0 bottom= 3 right= 4\n",
                             "\nPadding Sizes: top= 0 left= 0 bottom= 0 right= 0\n"})
        EXPECT_NE(reports[0].find(line), std::string::npos) << line;
    EXPECT_EQ(reports[1].rfind("Page Number: 2\n", 0), 0u);
    EXPECT_NE(reports[1].find("\nDuplex:           CUPS_TRUE\n"), std::string::npos);
    EXPECT_NE(reports[1].find("\ncupsColorSpace:   CUPS_CSPACE_K\n"), std::string::npos);
    EXPECT_EQ(std::count(reports[1].begin(), reports[1].end(), '\n'), 42);
}
