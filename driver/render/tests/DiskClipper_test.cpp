// The disc clipper: where the ring's diameters come from (page header,
// plug-in, model defaults), the mask on pages written with libcups (empty,
// equal and swapped rings, a short last band, a second page) and on the
// sample label made into raster by pdftoraster, pixel by pixel against the
// geometry of the shipped ring at 600 dpi, in RGBW and at 600 x 300 dpi.
#include "render/ARasterBandDiskClipper.h"

#include "support/RenderTestSupport.h"

#include <frontend/ACupsOptions.h>
#include <raster/ARasterPage.h>
#include <printerstatus/StandInPrinterStatus.h>

#include <testsupport/TreePaths.h>
#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sys/stat.h>

using namespace render_test;
using Source = ARasterBandDiskClipper::DiameterSource;

namespace {

// A driver bundle whose PlugIns folder holds the test plug-in, and one
// without plug-ins.
class DriverBundles {
public:
    DriverBundles()
    {
        const std::string plugIn = folder_ / "Driver.bundle/Contents/PlugIns/DMFInfo.bundle/Contents";
        testsupport::WriteFile(plugIn + "/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleExecutable</key><string>DMFInfo</string>
<key>CFBundleIdentifier</key><string>com.trv.test.DMFInfo</string></dict></plist>
)");
        mkdir((plugIn + "/MacOS").c_str(), 0755);
        if (symlink(testsupport::BuildPath(TRV_TEST_DMFINFO).c_str(), (plugIn + "/MacOS/DMFInfo").c_str()) != 0)
            throw std::runtime_error("cannot link the test plug-in");
        testsupport::WriteFile(folder_ / "Bare.bundle/Contents/Info.plist", "");
    }
    trvutils::ABundle WithPlugIn() const { return Bundle("Driver.bundle"); }
    trvutils::ABundle WithoutPlugIn() const { return Bundle("Bare.bundle"); }

    // Model objects the plug-in made and the clipper did not release.
    static int LiveObjects()
    {
        void* handle = dlopen(testsupport::BuildPath(TRV_TEST_DMFINFO).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr)
            return 0;
        auto live = reinterpret_cast<int (*)()>(dlsym(handle, "TestDMFInfoLiveObjects"));
        const int count = live != nullptr ? live() : -1;
        dlclose(handle);
        return count;
    }

private:
    trvutils::ABundle Bundle(const char* name) const
    {
        const std::string path = folder_ / name;
        return trvutils::ABundle(trvutils::AUrl(trvutils::AQVString(path.c_str()), true, kCFURLPOSIXPathStyle));
    }
    testsupport::TempFolder folder_;
};

const DriverBundles& Bundles()
{
    static const DriverBundles bundles;
    return bundles;
}

// A small page of the given header diameters, read up to its first header.
struct SmallPage {
    SmallPage(unsigned outer, unsigned inner, const char* string3 = "", unsigned width = 300, unsigned height = 200)
        : file({Make(outer, inner, string3, width, height)})
    {
        page.Init(LabelSetup(600, 600, width * 72.0 / 600, height * 72.0 / 600), file.Descriptor());
        page.OpenRaster();
        page.ReadNextPage();
    }
    static cups_page_header2_t Make(unsigned outer, unsigned inner, const char* string3, unsigned width,
                                    unsigned height)
    {
        cups_page_header2_t h = RasterHeader(width, height, CUPS_CSPACE_RGB, 8, 24);
        h.cupsInteger[1] = outer;
        h.cupsInteger[2] = inner;
        std::snprintf(h.cupsString[3], sizeof h.cupsString[3], "%s", string3);
        return h;
    }
    RasterFile file;
    ARasterPage page;
};

TEST(DiskClipper, DiameterSources)
{
    Owned<IPrinterInformation> shipped = ShippedModel();
    ASSERT_NE(shipped.Get(), nullptr);
    const std::string known = "usb://TRV/Quenby?serial=42";
    struct Case {
        const char* what;
        const char* string3;
        const char* option;  // null: no option
        const char* uri;     // null: no printer status
        bool plugIn;
        bool information;
        Source source;
        float outer, inner;  // radii in millimetres
    } const cases[] = {
        {"header alone", "", nullptr, known.c_str(), true, true, Source::kPageHeader, 50, 10},
        {"other option", "", "Standard", known.c_str(), true, true, Source::kPageHeader, 50, 10},
        {"defaultDiameters: plug-in", "defaultDiameters", nullptr, known.c_str(), true, true, Source::kPlugIn, 58, 7.5},
        {"defaultDiameters: plug-in, fractions cut", "defaultDiameters", nullptr, "usb://TRV/Float", true, true,
         Source::kPlugIn, 58, 7.5},
        {"defaultDiameters, no plug-in", "defaultDiameters", nullptr, known.c_str(), false, true, Source::kPageHeader,
         50, 10},
        {"DefaultDiameters is not it", "DefaultDiameters", nullptr, known.c_str(), true, true, Source::kPageHeader, 50,
         10},
        {"defaultDiameters, unknown printer", "defaultDiameters", nullptr, "usb://TRV/Other", true, true,
         Source::kPageHeader, 50, 10},
        {"custom: plug-in", "", "custom", known.c_str(), true, true, Source::kPlugIn, 58, 7.5},
        {"CUSTOM, unknown printer", "", "CUSTOM", "usb://TRV/Other", true, true, Source::kModelDefaults, 59, 12},
        {"Custom, no status", "", "Custom", nullptr, true, true, Source::kModelDefaults, 59, 12},
        {"Custom, plug-in without outer", "", "Custom", "usb://trv/PARTIAL", true, true, Source::kModelDefaults, 59,
         12},
        {"Custom, no information", "", "Custom", nullptr, false, false, Source::kPageHeader, 50, 10},
        {"both: plug-in", "defaultDiameters", "Custom", known.c_str(), true, true, Source::kPlugIn, 58, 7.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallPage page(1000, 200, c.string3);
        ACupsOptions options;
        if (c.option != nullptr)
            options.Set("TRVClippingDiameters", c.option);
        std::optional<StandInPrinterStatus> status;
        if (c.uri != nullptr)
            status.emplace(c.uri);
        const ARasterBandDiskClipper clipper(page.page, &options, c.information ? shipped.Get() : nullptr,
                                             status ? &*status : nullptr,
                                             c.plugIn ? Bundles().WithPlugIn() : Bundles().WithoutPlugIn());
        EXPECT_EQ(clipper.GetDiameterSource(), c.source);
        EXPECT_FLOAT_EQ(clipper.GetOuterRadius(), c.outer);
        EXPECT_FLOAT_EQ(clipper.GetInnerRadius(), c.inner);
        EXPECT_EQ(clipper.IsClipping(), c.information);
        EXPECT_EQ(DriverBundles::LiveObjects(), 0);
    }
}

// Diameters the header leaves out (the custom choice with the inner one
// alone), swapped or equal are mended with the model's defaults.
TEST(DiskClipper, MendsMissingSwappedAndEqualDiameters)
{
    Owned<IPrinterInformation> shipped = ShippedModel();
    struct Case {
        const char* what;
        unsigned outer, inner;   // header, tenths of a millimetre
        float outerMm, innerMm;  // radii
    } const cases[] = {
        {"inner alone", 0, 400, 59, 20}, {"nothing", 0, 0, 59, 12},   {"outer alone", 1000, 0, 50, 12},
        {"swapped", 400, 1000, 50, 20},  {"equal", 600, 600, 59, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallPage page(c.outer, c.inner, "customDiameters");
        const ARasterBandDiskClipper clipper(page.page, nullptr, shipped.Get(), nullptr, Bundles().WithoutPlugIn());
        EXPECT_FLOAT_EQ(clipper.GetOuterRadius(), c.outerMm);
        EXPECT_FLOAT_EQ(clipper.GetInnerRadius(), c.innerMm);
    }
}

// A model whose description has neither the clipping entry nor default
// diameters: bands pass unchanged; a custom option, needing the defaults,
// makes no clipper.
TEST(DiskClipper, ModelWithoutClippingOrDefaults)
{
    SmallPage page(1000, 200);
    Owned<IPrinterInformation> bare = TestModel("Bare_Model");
    ASSERT_NE(bare.Get(), nullptr);
    ARasterBandDiskClipper clipper(page.page, nullptr, bare.Get(), nullptr, Bundles().WithoutPlugIn());
    EXPECT_FALSE(clipper.IsClipping());
    ARasterBand band;
    clipper.FillBand(band, 128);
    ASSERT_EQ(band.GetHeight(), 128U);
    for (std::uint64_t y = 0; y < band.GetHeight(); ++y)
        for (std::uint64_t x = 0; x < 900; ++x)
            ASSERT_EQ(band.GetRow(y)[x], (y * 7 + x) % 251) << x << "," << y;

    ACupsOptions custom("TRVClippingDiameters=Custom");
    EXPECT_THROW(ARasterBandDiskClipper(page.page, &custom, bare.Get(), nullptr, Bundles().WithoutPlugIn()),
                 trvutils::AQVException);
}

// Reads the rest of a page through the clipper and the same page unclipped,
// band by band, and checks every pixel against the geometry: wholly in the
// ring unchanged, wholly outside it white, edge pixels whitened by about
// the share of their area outside the ring. Counts the three kinds; keeps
// the clipper's band heights and positions.
struct Kinds {
    std::uint64_t kept = 0, white = 0, edge = 0;
    std::uint64_t keptInk = 0;  // kept pixels not white before
    std::vector<std::uint64_t> heights;
    std::vector<std::int32_t> positions;
};
Kinds CheckRing(ARasterPage& raw, IRasterBandProvider& clipper, const ARasterPage& page, const RingGeometry& g)
{
    Kinds kinds;
    const std::uint64_t width = page.GetWidth();
    const std::uint64_t components = page.GetBitsPerPixel() / 8;
    std::uint64_t y = 0;
    while (page.GetRemainingLines() > 0) {
        ARasterBand original, clipped;
        clipper.FillBand(clipped, 1000);
        raw.FillBand(original, clipped.GetHeight());
        if (clipped.IsEmpty() || original.GetHeight() != clipped.GetHeight()) {
            ADD_FAILURE() << "no band at row " << y;
            return kinds;
        }
        kinds.heights.push_back(clipped.GetHeight());
        kinds.positions.push_back(clipped.GetPosition());
        for (std::uint64_t r = 0; r < clipped.GetHeight(); ++r, ++y) {
            const std::uint8_t* before = original.GetRow(r);
            const std::uint8_t* after = clipped.GetRow(r);
            for (std::uint64_t x = 0; x < width; ++x) {
                const int outer = g.Inside(0, double(x), double(y)), inner = g.Inside(1, double(x), double(y));
                const bool edge = outer < 0 || inner < 0;
                const double share = edge ? g.Share(double(x), double(y)) : outer == inner ? 1 : 0;
                (share == 0 ? kinds.kept : share == 1 ? kinds.white : kinds.edge)++;
                if (share == 0 &&
                    std::any_of(before + x * components, before + (x + 1) * components,
                                [](std::uint8_t v) { return v != 255; }))
                    ++kinds.keptInk;
                for (std::uint64_t c = 0; c < components; ++c) {
                    const std::uint64_t i = x * components + c;
                    const double expected = before[i] + (255 - before[i]) * share;
                    const double slack = edge ? 0.04 * (255 - before[i]) + 1 : 0;
                    if (std::fabs(after[i] - expected) > slack) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " component " << c << ": " << int(after[i])
                                      << " from " << int(before[i]) << ", painted share " << share;
                        return kinds;
                    }
                }
            }
        }
    }
    EXPECT_EQ(y, page.GetHeight());
    return kinds;
}

TEST(DiskClipper, RingCornerCases)
{
    Owned<IPrinterInformation> shipped = ShippedModel();
    const unsigned width = 300, height = 300;  // 300 rows: bands of 128, 128 and 44
    const double mm = 600 / 25.4;
    struct Case {
        const char* what;
        unsigned outer, inner;  // tenths of a millimetre
        double r0, r1;          // the radii in pixels
    } const cases[] = {
        {"ring", 120, 40, 6 * mm, 2 * mm},
        {"swapped", 40, 120, 2 * mm, 6 * mm},
        // Held within the disc, the model's rim (1 mm) from its edge.
        {"rim past the page's disc: held within it", 200, 40, 150 - mm, 2 * mm},
        // The model's ring (118 and 24 mm) in place of zeros or an empty
        // ring: on this 12.7 mm page its hole covers the whole disc.
        {"zero: the model's ring, all white", 0, 0, 150 - mm, 150 - mm},
        {"equal: the model's ring, all white", 100, 100, 150 - mm, 150 - mm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallPage raw(c.outer, c.inner, "", width, height);
        SmallPage masked(c.outer, c.inner, "", width, height);
        ARasterBandDiskClipper clipper(masked.page, nullptr, shipped.Get(), nullptr, Bundles().WithoutPlugIn());
        const RingGeometry g{width / 2.0, height / 2.0, {c.r0, c.r1}, {c.r0, c.r1}};
        const Kinds kinds = CheckRing(raw.page, clipper, masked.page, g);
        EXPECT_EQ(kinds.heights, (std::vector<std::uint64_t>{128, 128, 44}));
        EXPECT_EQ(
            kinds.positions,
            (std::vector<std::int32_t>{ARasterBand::kFirstBand, ARasterBand::kMiddleBand, ARasterBand::kLastBand}));
        if (c.r0 == c.r1)
            EXPECT_EQ(kinds.white, std::uint64_t{width} * height);
        else
            EXPECT_GT(kinds.edge, 0U);
    }
}

// The ring of the first page stays for the second, whatever its header says,
// held within the second page's smaller disc, the model's rim from its edge.
TEST(DiskClipper, SecondPageKeepsTheFirstRing)
{
    Owned<IPrinterInformation> shipped = ShippedModel();
    cups_page_header2_t first = SmallPage::Make(120, 40, "", 300, 300);
    cups_page_header2_t second = SmallPage::Make(60, 0, "", 200, 260);
    RasterFile file({first, second});
    RasterFile reference({first, second});
    ARasterPage page, raw;
    page.Init(LabelSetup(600, 600, 300 * 72.0 / 600, 300 * 72.0 / 600), file.Descriptor());
    raw.Init(LabelSetup(600, 600, 300 * 72.0 / 600, 300 * 72.0 / 600), reference.Descriptor());
    ASSERT_TRUE(page.OpenRaster() && page.ReadNextPage());
    ASSERT_TRUE(raw.OpenRaster() && raw.ReadNextPage());
    ARasterBandDiskClipper clipper(page, nullptr, shipped.Get(), nullptr, Bundles().WithoutPlugIn());
    const double mm = 600 / 25.4;
    CheckRing(raw, clipper, page, RingGeometry{150, 150, {6 * mm, 2 * mm}, {6 * mm, 2 * mm}});
    ASSERT_TRUE(page.ReadNextPage());
    ASSERT_TRUE(raw.ReadNextPage());
    const Kinds kinds = CheckRing(raw, clipper, page, RingGeometry{100, 130, {100 - mm, 2 * mm}, {100 - mm, 2 * mm}});
    EXPECT_GT(kinds.kept, 0U);
    EXPECT_FLOAT_EQ(clipper.GetOuterRadius(), 6);
}

// The sample label through pdftoraster with the shipped ring (118 mm rim,
// 24 mm hole): radii of 1393.7 and 283.5 pixels across at 600 dpi.
TEST(DiskClipper, LabelFromPdftorasterPixelByPixel)
{
    Owned<IPrinterInformation> shipped = ShippedModel();
    struct Case {
        const char* options;
        unsigned hdpi, vdpi, components;
    } const cases[] = {
        {"Resolution=600dpi ColorModel=RGB", 600, 600, 3},
        {"Resolution=600dpi ColorModel=RGBW", 600, 600, 4},
        {"Resolution=600x300dpi ColorModel=RGB", 600, 300, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string& path = LabelRaster(c.options);
        InputFile rawFile(path), clippedFile(path);
        ARasterPage raw, page;
        raw.Init(LabelSetup(c.hdpi, c.vdpi), rawFile.Descriptor());
        page.Init(LabelSetup(c.hdpi, c.vdpi), clippedFile.Descriptor());
        ASSERT_TRUE(raw.OpenRaster() && raw.ReadNextPage());
        ASSERT_TRUE(page.OpenRaster() && page.ReadNextPage());
        ASSERT_EQ(page.GetBitsPerPixel(), c.components * 8);
        ARasterBandDiskClipper clipper(page, nullptr, shipped.Get(), nullptr, Bundles().WithoutPlugIn());
        EXPECT_EQ(clipper.GetDiameterSource(), Source::kPageHeader);
        const double xOuter = clipper.GetOuterRadius() * c.hdpi / 25.4;
        const double xInner = clipper.GetInnerRadius() * c.hdpi / 25.4;
        EXPECT_NEAR(xOuter, 1393.7, 0.05);
        EXPECT_NEAR(xInner, 283.5, 0.05);
        const double yScale = double(c.vdpi) / c.hdpi;
        const RingGeometry g{
            page.GetWidth() / 2.0, page.GetHeight() / 2.0, {xOuter, xInner}, {xOuter * yScale, xInner * yScale}};
        const Kinds kinds = CheckRing(raw, clipper, page, g);
        // The label has ink everywhere: the ring keeps it, the rest is white.
        EXPECT_GT(kinds.kept, kinds.white / 2);
        EXPECT_GT(kinds.edge, 1000U);
        EXPECT_EQ(kinds.keptInk, kinds.kept);
    }
}

}  // namespace
