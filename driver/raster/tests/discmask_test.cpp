// The disc mask on a 120 mm label page with the shipped ring (118 mm rim,
// 24 mm hole), pixel by pixel against the geometry: wholly in the ring
// unchanged, wholly in the hole or outside the disc white, edge pixels
// whitened by their covered share. Also RGBW pixels and unequal
// resolutions; and the ring's corner cases.
#include "raster/ADiscMask.h"

#include <testsupport/DiscRingGeometry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using Geometry = testsupport::DiscRingGeometry;

TEST(DiscMask, ShippedRingPixelByPixel)
{
    struct Case {
        double hdpi, vdpi;
        std::uint64_t components;
    } const cases[] = {{600, 600, 3}, {600, 600, 4}, {600, 300, 3}};
    for (const Case& c : cases) {
        const auto width = static_cast<std::uint64_t>(std::lround(120 / 25.4 * c.hdpi));
        const auto height = static_cast<std::uint64_t>(std::lround(120 / 25.4 * c.vdpi));
        const std::uint64_t rowBytes = width * c.components;
        std::vector<std::uint8_t> page((height + 1) * rowBytes, 100);
        const ADiscMask mask = ADiscMask::FromDiameters(double(width), double(height), 1180, 240, c.hdpi, c.vdpi);
        for (std::uint64_t y = 0; y < height; y += 128) {
            ARasterBand band;
            band.Setup(width, std::min<std::uint64_t>(128, height - y), c.components, 8, rowBytes);
            band.AttachStorage(page.data() + y * rowBytes, 0xFF);
            mask.Paint(band, y);
        }
        const Geometry g{width / 2.0,
                         height / 2.0,
                         {59 * c.hdpi / 25.4, 12 * c.hdpi / 25.4},
                         {59 * c.vdpi / 25.4, 12 * c.vdpi / 25.4}};
        if (c.hdpi == 600) {
            EXPECT_NEAR(g.rx[0], 1393.7, 0.05);
            EXPECT_NEAR(g.rx[1], 283.5, 0.05);
        }
        int bad = 0, edges = 0;
        for (std::uint64_t y = 0; y < height && bad < 5; ++y)
            for (std::uint64_t x = 0; x < width && bad < 5; ++x) {
                const int outer = g.Inside(0, double(x), double(y)), inner = g.Inside(1, double(x), double(y));
                int want;
                int slack = 0;
                if (outer == 1 && inner == 0)
                    want = 100;
                else if (outer >= 0 && inner >= 0)
                    want = 255;
                else {
                    ++edges;
                    want = static_cast<int>(std::lround(100 + 155 * g.Share(double(x), double(y))));
                    slack = 2;
                }
                for (std::uint64_t k = 0; k < c.components; ++k) {
                    const int got = page[y * rowBytes + x * c.components + k];
                    if (std::abs(got - want) > slack) {
                        ++bad;
                        ADD_FAILURE() << c.hdpi << "x" << c.vdpi << " pixel " << x << "," << y << " component " << k
                                      << " is " << got << ", want " << want;
                        break;
                    }
                }
            }
        EXPECT_GT(edges, 1000);
    }
}

// Radii of 0 whiten the whole page; equal radii leave only the edge pixels
// along the circle; swapped radii give the same ring.
TEST(DiscMask, RingCornerCases)
{
    const auto paint = [](double a, double b) {
        std::vector<std::uint8_t> page(65 * 64 * 3, 10);
        ARasterBand band;
        band.Setup(64, 64, 3, 8, 0);
        band.AttachStorage(page.data(), 0xFF);
        ADiscMask::FromDiameters(64, 64, a, b, 254, 254).Paint(band, 0);
        page.resize(64 * 64 * 3);
        return page;
    };
    const auto none = paint(0, 0);
    EXPECT_EQ(none, std::vector<std::uint8_t>(none.size(), 0xFF));
    const auto equal = paint(500, 500);
    for (std::size_t i = 0; i < equal.size(); i += 3) {
        const std::size_t x = i / 3 % 64, y = i / 3 / 64;
        const double dx = x + 0.5 - 32, dy = y + 0.5 - 32;
        if (std::fabs(std::hypot(dx, dy) - 25) > 1.5) {
            EXPECT_EQ(equal[i], 0xFF) << x << "," << y;
        }
    }
    EXPECT_EQ(paint(600, 200), paint(200, 600));
}

// Painting a range of columns paints them as the whole page is painted and
// leaves the others untouched, for ranges inside, across and outside the
// ring's edges and the centre columns.
TEST(DiscMask, ColumnRangeLeavesTheOtherColumns)
{
    const auto paint = [](std::uint64_t first, std::uint64_t end) {
        std::vector<std::uint8_t> page(65 * 64 * 3, 10);
        ARasterBand band;
        band.Setup(64, 64, 3, 8, 0);
        band.AttachStorage(page.data(), 0xFF);
        ADiscMask::FromDiameters(64, 64, 500, 200, 254, 254).Paint(band, 0, first, end);
        page.resize(64 * 64 * 3);
        return page;
    };
    const std::vector<std::uint8_t> whole = paint(0, 64);
    const std::pair<std::uint64_t, std::uint64_t> ranges[] = {{0, 0}, {3, 9}, {20, 45}, {31, 33}, {40, 64}, {50, 200}};
    for (const auto& [first, end] : ranges) {
        const std::vector<std::uint8_t> part = paint(first, end);
        for (std::size_t i = 0; i < part.size(); ++i) {
            const std::size_t x = i / 3 % 64;
            if (x >= first && x < end) {
                ASSERT_EQ(part[i], whole[i]) << "columns " << first << "-" << end << ", pixel " << x << "," << i / 192;
            } else {
                ASSERT_EQ(part[i], 10) << "columns " << first << "-" << end << ", pixel " << x << "," << i / 192;
            }
        }
    }
}

// Rows the band's white information marks white are not looked at (their
// pixels are white already); the others are painted.
TEST(DiscMask, RowsMarkedWhiteAreLeft)
{
    std::vector<std::uint8_t> page(65 * 64 * 3, 10);
    std::vector<std::uint8_t> white(64, 0);
    for (std::size_t y = 0; y < 64; y += 3)
        white[y] = 0xFF;  // marked, though they are not: untouched shows the skip
    ARasterBand band;
    band.Setup(64, 64, 3, 8, 0);
    band.AttachStorage(page.data(), 0xFF);
    band.SetWhiteInfoStorage(white.data());
    ADiscMask::FromDiameters(64, 64, 500, 200, 254, 254).Paint(band, 0);
    for (std::size_t y = 0; y < 64; ++y) {
        const std::uint8_t* row = &page[y * 64 * 3];
        const bool painted = std::any_of(row, row + 64 * 3, [](std::uint8_t b) { return b != 10; });
        EXPECT_EQ(painted, y % 3 != 0) << "row " << y;
    }
}

// The runs a page need not convert: Paint paints each of their pixels
// wholly white, and they hold nearly every pixel it paints so but for the
// edges, for rings, holes, ellipses and rows past them.
TEST(DiscMask, PaintedSpansArePaintedWhite)
{
    struct Case {
        const char* name;
        std::uint64_t width, height;
        double outerX, outerY, innerX, innerY;
    } const cases[] = {
        {"ring", 300, 300, 150, 150, 40, 40},
        {"ring off centre", 301, 300, 150.3, 150.3, 40.7, 40.7},
        {"no hole", 200, 200, 100, 100, 0, 0},
        {"swapped", 200, 200, 30, 30, 100, 100},
        {"ellipses", 400, 180, 200, 90, 60, 27},
        {"past the page", 100, 100, 90, 90, 10, 10},
        {"smaller than a pixel", 50, 50, 0.4, 0.4, 0.2, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> page((c.height + 1) * c.width * 3, 10);
        ARasterBand band;
        band.Setup(c.width, c.height, 3, 8, 0);
        band.AttachStorage(page.data(), 0xFF);
        const ADiscMask mask(static_cast<double>(c.width), static_cast<double>(c.height), c.outerX, c.outerY, c.innerX,
                             c.innerY);
        mask.Paint(band, 0);
        std::uint64_t inSpans = 0, wholly = 0;
        std::vector<std::array<std::uint64_t, 2>> spans;
        for (std::uint64_t y = 0; y < c.height; ++y) {
            const std::uint8_t* row = &page[y * c.width * 3];
            for (std::uint64_t x = 0; x < c.width; ++x)
                wholly += mask.PaintedShare(x, y) >= 1 ? 1 : 0;
            // Columns 2 to width - 1 asked: the others never named.
            mask.PaintedSpans(y, c.width, 2, c.width - 1, spans);
            std::uint64_t at = 2;
            for (const std::array<std::uint64_t, 2>& span : spans) {
                ASSERT_GE(span[0], at) << "row " << y << ": in order, none touching";
                ASSERT_LT(span[0], span[1]) << "row " << y;
                ASSERT_LE(span[1], c.width - 1) << "row " << y;
                for (std::uint64_t x = span[0]; x < span[1]; ++x) {
                    ASSERT_EQ(row[x * 3], 0xFF) << "pixel " << x << "," << y;
                    ASSERT_EQ(row[x * 3 + 2], 0xFF) << "pixel " << x << "," << y;
                    ASSERT_EQ(mask.PaintedShare(x, y), 1) << "pixel " << x << "," << y;
                }
                inSpans += span[1] - span[0];
                at = span[1] + 1;
            }
        }
        // Two columns of the page, one at each bound and the edges left out.
        EXPECT_GE(static_cast<double>(inSpans), static_cast<double>(wholly) * 0.9 - 3.0 * c.height);
    }
}

}  // namespace
