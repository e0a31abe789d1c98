// The colours of what the disc mask paints white are not converted: a page
// told so hands out bands that, once masked, are the bands of a page that
// converts every pixel, byte for byte, with the same white information, the
// same W channel when it is left pending, and the same converted pixels on
// the ring and at the sampled pixels, for pages, bands and rings of many
// shapes, on one thread and on several, with the next band read ahead or
// not.
#include <raster/ADiscMask.h>
#include <raster/ARasterPage.h>
#include <raster/PendingWhiteChannel.h>

#include <testsupport/RasterStream.h>
#include <testsupport/TempFolder.h>

#include "../support/Gamma18Profile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

// Rows by y % 8: 0 noise, 1 like the row above, 2 white but for ink at
// both ends, 3 white, 4 white but for near-white at both ends, 5 a run of
// one colour with noise at both ends, 6 like the row above, 7 noise.
void Fill(const cups_page_header2_t&, unsigned, unsigned y, std::span<unsigned char> row)
{
    std::uint32_t seed = y / 8 * 2654435761U + 12345;
    const auto noise = [&seed] {
        seed = seed * 1103515245U + 12345U;
        return static_cast<unsigned char>(seed >> 16);
    };
    const std::size_t n = row.size();
    const std::size_t ends = std::min<std::size_t>(n / 2, 5 * 3);
    switch (y % 8) {
    case 0:
    case 1:
    case 7:
        for (unsigned char& b : row)
            b = noise();
        break;
    case 2:
    case 3:
    case 4:
        std::memset(row.data(), 0xFF, n);
        if (y % 8 != 3) {
            const unsigned char end = y % 8 == 2 ? 0x20 : 0xFD;
            std::memset(row.data(), end, ends);
            std::memset(row.data() + n - ends, end, ends);
        }
        break;
    default:
        for (std::size_t i = 0; i < n; ++i)
            row[i] = i < ends || i >= n - ends ? noise() : static_cast<unsigned char>(0x40 + i % 3 * 0x30);
        break;
    }
}

// A matrix-shaper profile whose curve is (scale * x)^2.2: below 1 its full
// colours are darker than the white point and the lightest colours all
// become white (0xFD ones too); above 1 white becomes a light grey.
bool WriteScaledProfile(const std::string& path, double scale)
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    const cmsFloat64Number params[] = {2.2, scale, 0};
    cmsToneCurve* const curve = cmsBuildParametricToneCurve(nullptr, 2, params);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE const profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    const bool saved = profile != nullptr && cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return saved;
}

struct Band {
    std::uint64_t firstRow = 0;
    std::vector<std::uint8_t> sampled;  // the sampled pixels before the mask
    std::vector<std::uint8_t> kept;     // the pixels the mask does not paint wholly white, before it
    std::vector<std::uint8_t> white;    // the white information
    std::vector<std::uint8_t> rows;     // the rows once masked, widened when pending
};

struct Case {
    const char* name;
    unsigned width, height;
    double outerX, outerY, innerX, innerY;  // radii in pixels
    std::uint64_t bandRows;
    bool readsAhead;
    unsigned threads;
    bool clipColumns;  // the raster 6 columns wider than the page, 3 a side unused
    bool pending;      // the W channel left pending
};

std::vector<Band> Bands(const Case& c, const std::string& profile, bool skips)
{
    const unsigned rasterWidth = c.clipColumns ? c.width + 6 : c.width;
    testsupport::RasterFile file({testsupport::RasterHeader(rasterWidth, c.height, CUPS_CSPACE_RGB, 8, 24)}, Fill);
    ARasterPageSetup s;
    s.resolution = {600, 600};
    s.pageRect = {0, 0, c.height * 72.0 / 600, c.width * 72.0 / 600};
    s.paperRect = s.pageRect;
    s.colorProfile = profile;
    s.readsAhead = c.readsAhead;
    s.rowThreads = c.threads;
    s.clipColumnsOnly = c.clipColumns;
    s.addsWhiteChannel = c.pending;
    s.leavesWhitePending = c.pending;
    ARasterPage page;
    page.Init(s, file.Descriptor());
    EXPECT_TRUE(page.OpenRaster());
    EXPECT_TRUE(page.ReadNextPage());
    const ADiscMask mask(rasterWidth, c.height, c.outerX, c.outerY, c.innerX, c.innerY);
    constexpr std::uint64_t kStep = 4;
    const std::array<std::uint64_t, 2> columns = page.GetUsedColumns();
    std::vector<Band> bands;
    UninitializedBytes widened;
    while (page.GetRemainingLines() != 0) {
        if (skips)
            page.SetPaintedWhite(&mask, kStep);
        ARasterBand band;
        page.GetBand(band, c.bandRows);
        if (band.IsEmpty())
            break;
        Band b;
        b.firstRow = c.height - page.GetRemainingLines() - band.GetHeight();
        for (std::uint64_t y = 0; y < band.GetHeight(); ++y) {
            const std::uint8_t* row = band.GetRow(y);
            b.white.push_back(band.GetWhiteInfo()[y]);
            for (std::uint64_t x = columns[0]; x < columns[1]; ++x)
                if (mask.PaintedShare(x, b.firstRow + y) < 1)
                    b.kept.insert(b.kept.end(), row + x * 3, row + x * 3 + 3);
            if ((b.firstRow + y) % kStep == 0)
                for (std::uint64_t sx = columns[0]; sx < columns[1]; sx += kStep)
                    b.sampled.insert(b.sampled.end(), row + sx * 3, row + sx * 3 + 3);
        }
        mask.Paint(band, b.firstRow, columns[0], columns[1]);
        const ARasterBand out = WidenedRows(band, widened);
        for (std::uint64_t y = 0; y < out.GetHeight(); ++y) {
            const std::uint8_t* row = out.GetRow(y);
            const std::uint64_t bytes = out.GetWidth() * out.GetBitsPerPixel() / 8;
            // The unused columns hold what was never decoded.
            const std::uint64_t pixel = out.GetBitsPerPixel() / 8;
            b.rows.insert(b.rows.end(), row + columns[0] * pixel, row + std::min(bytes, columns[1] * pixel));
        }
        bands.push_back(std::move(b));
    }
    return bands;
}

TEST(PaintedWhite, MaskedBandsAsWithEveryPixelConverted)
{
    const testsupport::TempFolder folder;
    const std::string gamma = folder / "gamma-1.8.icc";
    ASSERT_TRUE(raster_test::WriteGamma18Profile(gamma.c_str()));
    const std::string clipping = folder / "clipping.icc";
    ASSERT_TRUE(WriteScaledProfile(clipping, 0.96));
    const std::string grey = folder / "grey-white.icc";
    ASSERT_TRUE(WriteScaledProfile(grey, 1.04));
    // Profiles that keep white, that make near-white white too, and that
    // make white a light grey.
    const std::string profiles[] = {gamma, clipping, grey};
    const Case cases[] = {
        // name, width, height, outer x y, inner x y, band rows, reads ahead, threads, clip columns, pending
        {"ring", 120, 120, 60, 60, 20, 20, 128, false, 1, false, false},
        {"ring bands of 1", 64, 64, 32, 32, 9.5, 9.5, 1, false, 1, false, false},
        {"ring bands of 7 read ahead", 121, 121, 60.5, 60.5, 17.3, 17.3, 7, true, 1, false, false},
        {"ring threads", 150, 150, 75, 75, 22, 22, 13, true, 3, false, false},
        {"no hole", 90, 90, 45, 45, 0, 0, 16, false, 2, false, false},
        {"swapped radii", 90, 90, 12, 12, 44, 44, 16, false, 1, false, false},
        {"past the page", 80, 80, 70, 70, 10, 10, 32, true, 1, false, false},
        {"tiny ring", 80, 80, 3.2, 3.2, 1.1, 1.1, 32, false, 1, false, false},
        {"empty ring", 80, 80, 20, 20, 20, 20, 32, false, 1, false, false},
        {"ellipse wide page", 160, 70, 80, 35, 30, 12, 8, true, 2, false, false},
        {"ellipse tall page", 59, 133, 29.5, 66.5, 7, 15, 128, false, 1, false, false},
        {"clip columns", 100, 100, 50, 50, 15, 15, 10, true, 1, true, false},
        {"pending white", 100, 100, 50, 50, 15, 15, 10, true, 2, false, true},
        {"pending white clip columns", 97, 97, 48.5, 48.5, 14, 14, 128, false, 1, true, true},
    };
    for (const std::string& profile : profiles) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << profile);
            const std::vector<Band> want = Bands(c, profile, false);
            const std::vector<Band> got = Bands(c, profile, true);
            ASSERT_EQ(got.size(), want.size());
            std::uint64_t whiteRows = 0;
            for (std::size_t i = 0; i < want.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "band from row " << want[i].firstRow);
                ASSERT_EQ(got[i].firstRow, want[i].firstRow);
                EXPECT_EQ(got[i].white, want[i].white);
                EXPECT_TRUE(got[i].kept == want[i].kept) << "the pixels the mask keeps or blends";
                EXPECT_TRUE(got[i].sampled == want[i].sampled) << "the sampled pixels";
                EXPECT_TRUE(got[i].rows == want[i].rows) << "the masked rows";
                for (std::uint8_t w : want[i].white)
                    whiteRows += w == 0xFF ? 1 : 0;
            }
            // Rows white but for near-white in the corners are white rows.
            if (profile == clipping)
                EXPECT_NE(whiteRows, 0u);
            if (profile == grey)
                EXPECT_EQ(whiteRows, 0u);
        }
    }
}

}  // namespace
