// The ring preview drawn offscreen: which pixels show the pattern.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "DiscSettings/TRVDiskPrintingView.h"

namespace discsettings {
namespace {

// The side of the square view in pixels. The disc picture is 135 wide at the maximum diameter, so
// some background remains around the ring.
constexpr int kSide = 150;

QImage Filled(QColor color)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The view drawn with the driver's limits; a blue disc, a red pattern.
QImage Drawn(double inner, double outer)
{
    TRVDiskPrintingView view;
    view.resize(kSide, kSide);
    view.setBackground(Filled(Qt::blue));
    view.setPattern(Filled(Qt::red));
    view.setMinDiameter(150);
    view.setMaxDiameter(1200);
    view.setInnerDiameter(inner);
    view.setOuterDiameter(outer);
    // Black is neither the disc's blue nor the pattern's red, so a pixel the view failed to paint
    // cannot pass for either.
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    image.fill(Qt::black);
    view.render(&image);
    return image;
}

bool PatternAt(const QImage& image, double radius)
{
    // Along the line through the disc's centre (one point above the middle).
    const int x = static_cast<int>(std::lround(kSide / 2.0 + radius));
    return image.pixelColor(x, kSide / 2 - 1) == QColor(Qt::red);
}

int PatternPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == QColor(Qt::red);
    return count;
}

// The scale is linear between the limits. 675 lies halfway from 150 to 1200, so it maps to 19.4 +
// 115.6 / 2 = 77.2.
TEST(DiskPrintingView, PixelDiameterSpansTheDiscPicture)
{
    TRVDiskPrintingView view;
    view.setMinDiameter(150);
    view.setMaxDiameter(1200);
    EXPECT_NEAR(view.pixelDiameter(150), 19.4, 1e-9);
    EXPECT_NEAR(view.pixelDiameter(1200), 135.0, 1e-9);
    EXPECT_NEAR(view.pixelDiameter(675), 77.2, 1e-9);
}

TEST(DiskPrintingView, TheRingFollowsTheDiametersWithinTheLimits)
{
    struct Row {
        double inner, outer;
        double innerRadius, outerRadius;  // points, after clamping
    };
    // The radii are half the pixel diameters: 9.7 at 150 and 67.5 at 1200, with 57.8 between them.
    // Inner 360 is 210 of the 1050 units above the minimum, which gives 9.7 + 11.56 = 21.26. The
    // last row is clamped to the limits at both ends.
    const Row rows[] = {
        {360, 1180, 9.7 + 57.8 * 210 / 1050, 9.7 + 57.8 * 1030 / 1050},
        {600, 900, 9.7 + 57.8 * 450 / 1050, 9.7 + 57.8 * 750 / 1050},
        {100, 1300, 9.7, 67.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.inner << " " << row.outer);
        const QImage image = Drawn(row.inner, row.outer);
        // The samples lie 1.5 points to either side of each edge, which keeps them off blended
        // edge pixels and absorbs the rounding to whole pixels.
        EXPECT_FALSE(PatternAt(image, row.innerRadius - 1.5));
        EXPECT_TRUE(PatternAt(image, row.innerRadius + 1.5));
        EXPECT_TRUE(PatternAt(image, row.outerRadius - 1.5));
        EXPECT_FALSE(PatternAt(image, row.outerRadius + 1.5));
        EXPECT_FALSE(PatternAt(image, -row.outerRadius - 1.5));
        EXPECT_TRUE(PatternAt(image, -row.outerRadius + 1.5));
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue));
    }
}

TEST(DiskPrintingView, NoRingWhenTheDiametersLeaveNone)
{
    struct Row {
        const char* what;
        double inner, outer;
    };
    // Clamped to the limits, the second row becomes 1200 and 1200 and the third 150 and 150, so
    // both end up as rings of no width, like the equal pair.
    const Row rows[] = {
        {"inner above outer", 800, 700},
        {"inner above the maximum", 1300, 1400},
        {"outer below the minimum", 100, 120},
        {"equal diameters", 700, 700},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QImage image = Drawn(row.inner, row.outer);
        EXPECT_EQ(PatternPixels(image), 0);
        // The blue centre proves that the disc was drawn; a view that painted nothing would also
        // have no red pixels.
        EXPECT_EQ(image.pixelColor(kSide / 2, kSide / 2), QColor(Qt::blue));
    }
}

}  // namespace
}  // namespace discsettings
