// The band loop's processors in their order, over a page of the sample
// label made by pdftoraster: the disc clipper first, then the raw band
// dumper, whose file holds the clipped bands, whole, in the dump folder.
#include "support/RenderTestSupport.h"

#include <legacystatus/ARasterBandDumper.h>

#include <frontend/AJob.h>
#include <raster/ARasterBand.h>
#include <render/ARasterBandDiskClipper.h>

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using namespace render_test;

TEST(ClippedBandDump, HoldsTheClippedBandsOfALabelPage)
{
    testsupport::TempFolder root;
    std::string const before = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", root.Path().c_str(), 1);

    Owned<IPrinterInformation> shipped = ShippedModel();
    std::string const& path = LabelRaster("Resolution=150dpi ColorModel=RGB");
    InputFile file(path);
    ARasterPage page;
    page.Init(LabelSetup(150, 150), file.Descriptor());
    ASSERT_TRUE(page.OpenRaster() && page.ReadNextPage());
    ARasterBandDiskClipper clipper(page, nullptr, shipped.Get(), nullptr, trvutils::ABundle());
    ASSERT_TRUE(clipper.IsClipping());

    AJob job;
    job.SetJobId(7);
    classic::ARasterBandDumper dumper;
    dumper.PrepareJob(job);
    dumper.BeginPage(page);
    std::string clipped;
    std::uint64_t bands = 0;
    ARasterBand band;
    while (page.GetRemainingLines() != 0) {
        clipper.FillBand(band, 128);
        dumper.ProcessBand(band);
        clipped.append(reinterpret_cast<char const*>(band.GetData()), band.GetHeight() * band.GetRowBytes());
        ++bands;
    }
    dumper.EndPage();
    dumper.EndJob();

    std::uint32_t const width = page.GetWidth(), height = page.GetHeight();
    std::string const name = classic::ARasterBandDumper::FileName(7, 1, width, height, 24);
    EXPECT_EQ(name, "7(1)-" + std::to_string(width) + "x" + std::to_string(height) + ".3.raw");
    std::ifstream dump(root / ("qvrawdump/" + name), std::ios::binary);
    std::string const written((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
    EXPECT_GT(bands, 1u);
    EXPECT_EQ(written.size(), std::uint64_t{width} * height * 3);
    EXPECT_TRUE(written == clipped);
    // The label has ink everywhere; the corner lies outside the ring and is
    // white in the dump, the ring's own pixels keep their ink.
    ASSERT_GE(written.size(), 3u);
    EXPECT_EQ(written.substr(0, 3), std::string(3, '\xFF'));
    std::size_t const middle = (std::size_t{height} / 2 * width + width / 2 + width / 4) * 3;
    EXPECT_NE(written.substr(middle, 3), std::string(3, '\xFF'));

    if (before.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", before.c_str(), 1);
}

}  // namespace
