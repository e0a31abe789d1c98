// The raster page on real pdftoraster output: the sample label made into
// raster through the test PPD (no margins; RGB and RGBW of 8 bits; 150, 600,
// 1200 and 600 x 300 dpi; the disc diameters set by the PPD's option code)
// reads back its header, layout code, clip, padding, bands and diameters.
#include "support/RenderTestSupport.h"

#include <raster/ARasterPage.h>
#include <raster/IRasterFormat.h>

#include <gtest/gtest.h>

using namespace render_test;

namespace {

// Renders the label once per option string, opens the result as a raster page and compares the
// page's values with the table. It then drains the page in bands until an empty one comes back,
// keeping its own count of rows and bands to predict each band's position, height and progress.
// The page must be set up, opened and advanced to its first page before anything is read from it.
TEST(LabelPage, PdftorasterPagesReadBack)
{
    using Rect = std::array<std::int32_t, 4>;
    struct Case {
        const char* options;
        unsigned hdpi, vdpi;
        unsigned width, height, bitsPerPixel;
        std::uint32_t layout;
        // The two axes are settled separately: at 600 x 300 dpi the clip takes all 1417 rows with
        // padding of -1 and 1, while the columns are clipped to 1..2834 of 2835 with no padding.
        Rect clip, padding;  // top, left, bottom, right
        float outer, inner;
        // Tells the Printer choice apart, as its diameters are the same 1180 and 240 as in the
        // cases without a diameter option.
        bool defaultDiameters;
    } const cases[] = {
        {"Resolution=150dpi",
         150,
         150,
         709,
         709,
         24,
         kDataFormatRGB24,
         {1, 1, 708, 708},
         {0, 0, 0, 0},
         1180,
         240,
         false},
        {"Resolution=600dpi ColorModel=RGB",
         600,
         600,
         2835,
         2835,
         24,
         kDataFormatRGB24,
         {1, 1, 2834, 2834},
         {0, 0, 0, 0},
         1180,
         240,
         false},
        {"Resolution=600dpi ColorModel=RGBW",
         600,
         600,
         2835,
         2835,
         32,
         kDataFormatRGBW32,
         {1, 1, 2834, 2834},
         {0, 0, 0, 0},
         1180,
         240,
         false},
        // The raster is a fraction of a pixel smaller than the paper: the
        // clip is the whole raster, the rest padding.
        {"Resolution=1200dpi",
         1200,
         1200,
         5669,
         5669,
         24,
         kDataFormatRGB24,
         {0, 0, 5669, 5669},
         {-1, -1, 1, 1},
         1180,
         240,
         false},
        {"Resolution=600x300dpi TRVClippingDiameters=Printer",
         600,
         300,
         2835,
         1417,
         24,
         kDataFormatRGB24,
         {0, 1, 1417, 2834},
         {-1, 0, 1, 0},
         1180,
         240,
         true},
        {"Resolution=150dpi TRVClippingDiameters=Mini",
         150,
         150,
         709,
         709,
         24,
         kDataFormatRGB24,
         {1, 1, 708, 708},
         {0, 0, 0, 0},
         780,
         240,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Declared before the page, so that it is destroyed after the page that reads from its
        // descriptor.
        InputFile file(LabelRaster(c.options));
        ARasterPage page;
        page.Init(LabelSetup(c.hdpi, c.vdpi), file.Descriptor());
        // A failed ASSERT leaves the whole test, so the remaining cases do not run either.
        ASSERT_TRUE(page.OpenRaster());
        ASSERT_TRUE(page.ReadNextPage());
        const cups_page_header2_t& h = page.GetHeader();
        EXPECT_EQ(h.HWResolution[0], c.hdpi);
        EXPECT_EQ(h.HWResolution[1], c.vdpi);
        EXPECT_EQ(page.GetWidth(), c.width);
        EXPECT_EQ(page.GetHeight(), c.height);
        EXPECT_EQ(page.GetBitsPerColor(), 8U);
        EXPECT_EQ(page.GetBitsPerPixel(), c.bitsPerPixel);
        EXPECT_EQ(page.GetPageLayoutCode(), c.layout);
        ASSERT_NE(page.GetPageRasterFormat(), nullptr);
        EXPECT_EQ(page.GetClipRect({1, 1}), c.clip);
        EXPECT_EQ(page.GetPadding({1, 1}), c.padding);
        // With a scale of 1 the result is the resolution itself, horizontal first; only the 600 x
        // 300 case would show swapped axes.
        EXPECT_EQ(page.ScaleByResolution({1, 1}), (std::array<double, 2>{double(c.hdpi), double(c.vdpi)}));
        EXPECT_FLOAT_EQ(page.GetOuterDiameter(), c.outer);
        EXPECT_FLOAT_EQ(page.GetInnerDiameter(), c.inner);
        EXPECT_EQ(page.UsesDefaultDiameters(), c.defaultDiameters);

        // Bands of 128 rows, the last one shorter, at their page positions.
        std::uint64_t rows = 0, bands = 0;
        ARasterBand band;
        for (;;) {
            page.GetBand(band, 128);
            if (band.IsEmpty())
                break;
            // Worked out before rows is advanced, so this band's height has to be added here.
            const bool last = rows + band.GetHeight() == c.height;
            const std::int32_t position = bands == 0 ? ARasterBand::kFirstBand
                : last                               ? ARasterBand::kLastBand
                                                     : ARasterBand::kMiddleBand;
            ASSERT_EQ(band.GetPosition(), position) << "band " << bands;
            // Taking 1 off before the remainder and adding it back gives 1 to 128, never 0: 2835
            // rows end with 2834 % 128 + 1 = 19.
            ASSERT_EQ(band.GetHeight(), last ? (c.height - 1) % 128 + 1 : 128U) << "band " << bands;
            ASSERT_EQ(band.GetWidth(), c.width);
            ASSERT_EQ(band.GetComponents(), c.bitsPerPixel / 8);
            rows += band.GetHeight();
            ++bands;
            EXPECT_FLOAT_EQ(band.GetProgress(), float(double(rows) / c.height * 100));
            EXPECT_EQ(page.GetRemainingLines(), c.height - rows);
        }
        EXPECT_EQ(rows, c.height);
        // Rounds up to count the short last band: 709 rows make 836 / 128 = 6 bands.
        EXPECT_EQ(bands, (c.height + 127) / 128);
        EXPECT_FALSE(page.ReadNextPage());
    }
}

}  // namespace
