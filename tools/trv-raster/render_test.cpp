// trv-raster --render end to end: pdftoraster pages of the sample label at
// normal (RGB, 600 dpi) and best (RGBW, 1200 dpi) quality become a command
// stream, which trv-pcl lists and draws. The stream opens with the
// subtype's flow file and the begin-job commands and closes with the end of
// the job; the pictures show the page inside the printable ring and white
// in the hole and around the disc.
#include "ChildRun.h"
#include "JobBands.h"
#include <modeljob/ModelJob.h>
#include <rasterjob/ModelPageSetup.h>
#include <render/ARasterDataSourceImplCUPS.h>

#include <support/RenderTestSupport.h>

#include <testsupport/DiscRingGeometry.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <cups/raster.h>
#include <png.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

testsupport::TempFolder& Work()
{
    static testsupport::TempFolder folder;
    return folder;
}

int Run(const std::vector<std::string>& args, const std::string& out = "/dev/null")
{
    return RunChild(args, out).exitCode;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Picture {
    std::uint32_t width = 0, height = 0, channels = 0;
    Bytes pixels;
    const std::uint8_t* Row(std::uint32_t y) const { return pixels.data() + std::size_t(y) * width * channels; }
};

// A PNG as 8-bit grey (black 0, white 255) or RGB.
Picture ReadPicture(const std::string& path, bool rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture p;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error(path + ": " + image.message);
    image.format = rgb ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    p.width = image.width;
    p.height = image.height;
    p.channels = rgb ? 3 : 1;
    p.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr))
        throw std::runtime_error(path + ": " + image.message);
    return p;
}

struct QualityCase {
    const char* name;
    const char* pdftoraster;  // the converter's options
    const char* quality;      // the job setting QVPrintQuality
    const char* subtype;
    const char* flowFile;
};

const QualityCase kCases[] = {
    {"normal", "Resolution=600dpi ColorModel=RGB", "normal", "2", "Quenby_Vorn_flows"},
    {"best", "Resolution=1200dpi ColorModel=RGBW", "best", "1", "Quenby_Brask_flows"},
};

// Renders the case's page into a stream and draws it: the stream's bytes,
// the listing and the picture prefix.
struct Rendered {
    std::string stream, listing, prefix;
};

Rendered Render(const QualityCase& c)
{
    Rendered r;
    const std::string base = Work() / c.name;
    r.prefix = base;
    const std::string streamPath = base + ".prn";
    EXPECT_EQ(Run({testsupport::BuildPath(TRV_RASTER_TOOL), "--set", std::string("QVPrintQuality=") + c.quality,
                   "--render", streamPath, "--subtype", c.subtype, render_test::LabelRaster(c.pdftoraster)}),
              0);
    EXPECT_EQ(Run({testsupport::BuildPath(TRV_PCL_TOOL), "--png", base, streamPath}, base + ".listing"), 0);
    r.stream = Slurp(streamPath);
    r.listing = Slurp(base + ".listing");
    return r;
}

void ExpectJobFrame(const QualityCase& c, const Rendered& r)
{
    const std::string flow =
        Slurp(testsupport::BuildPath("Platterline.bundle/Contents/Resources/FlowFiles/") + c.flowFile);
    ASSERT_FALSE(flow.empty());
    ASSERT_EQ(r.stream.compare(0, flow.size(), flow), 0) << "the stream does not open with " << c.flowFile;
    // The begin-job commands right after the flow file (no set-offsets
    // command: no plug-in knows this printer).
    const std::string afterFlow = r.stream.substr(flow.size(), 80);
    EXPECT_EQ(afterFlow.rfind("\x1b%-12345X@PJL\r\n@PJL JOB NAME=", 0), 0U) << afterFlow;
    EXPECT_NE(r.listing.find("@PJL ENTER LANGUAGE=PCL3GUI"), std::string::npos);
    const std::string end = "\x1b*rC\x0c\x1b"
                            "E\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X";
    ASSERT_GE(r.stream.size(), end.size());
    EXPECT_EQ(r.stream.substr(r.stream.size() - end.size()), end);
}

TEST(RenderStream, NormalQualityPrintsTheLabelInsideTheRing)
{
    const QualityCase& c = kCases[0];
    const Rendered r = Render(c);
    ExpectJobFrame(c, r);

    // The input page, straight from the raster file.
    const int fd = open(render_test::LabelRaster(c.pdftoraster).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    cups_raster_t* in = cupsRasterOpen(fd, CUPS_RASTER_READ);
    cups_page_header2_t h;
    ASSERT_TRUE(cupsRasterReadHeader2(in, &h));
    ASSERT_EQ(h.cupsBitsPerPixel, 24U);
    Bytes page(std::size_t(h.cupsBytesPerLine) * h.cupsHeight);
    for (unsigned y = 0; y < h.cupsHeight; ++y)
        ASSERT_EQ(cupsRasterReadPixels(in, page.data() + std::size_t(y) * h.cupsBytesPerLine, h.cupsBytesPerLine),
                  h.cupsBytesPerLine);
    cupsRasterClose(in);
    close(fd);

    // The picture starts at the page's clip (row 1, column 1) and is the
    // clip's size; the ring of 118 and 24 mm lies about the page centre.
    const Picture colour = ReadPicture(r.prefix + "-page1-plane1.png", true);
    ASSERT_EQ(colour.width, h.cupsWidth - 2);
    ASSERT_EQ(colour.height, h.cupsHeight - 2);
    const double dots = 600 / 25.4;
    const testsupport::DiscRingGeometry ring{
        h.cupsWidth / 2.0, h.cupsHeight / 2.0, {59 * dots, 12 * dots}, {59 * dots, 12 * dots}};
    std::uint64_t inside = 0, outside = 0, wrong = 0;
    for (std::uint32_t y = 0; y < colour.height && wrong < 10; ++y) {
        const std::uint8_t* row = colour.Row(y);
        const std::uint8_t* input = page.data() + std::size_t(y + 1) * h.cupsBytesPerLine + 3;
        for (std::uint32_t x = 0; x < colour.width; ++x) {
            const int outer = ring.Inside(0, x + 1, y + 1), hole = ring.Inside(1, x + 1, y + 1);
            const std::uint8_t* p = row + 3 * x;
            const std::uint8_t* q = input + 3 * x;
            if (outer == 1 && hole == 0) {
                ++inside;
                if (p[0] != q[0] || p[1] != q[1] || (p[2] | 1) != (q[2] | 1))
                    ADD_FAILURE() << "ring pixel " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " "
                                  << int(p[2]) << " for " << int(q[0]) << " " << int(q[1]) << " " << int(q[2])
                                  << (++wrong, "");
            } else if (outer == 0 || hole == 1) {
                ++outside;
                if (p[0] != 0xFF || p[1] != 0xFF || (p[2] | 1) != 0xFF)
                    ADD_FAILURE() << "pixel " << x << "," << y << " off the ring is not white: " << int(p[0]) << " "
                                  << int(p[1]) << " " << int(p[2]) << (++wrong, "");
            }
        }
    }
    // Most of the picture is one or the other; the edge pixels are the
    // clipper's to shade.
    EXPECT_GT(inside + outside, std::uint64_t(colour.width) * colour.height * 99 / 100);

    // No black plane at normal quality: its picture is white.
    const Picture black = ReadPicture(r.prefix + "-page1-plane0.png", false);
    EXPECT_EQ(black.pixels, Bytes(black.pixels.size(), 0xFF));
}

TEST(RenderStream, BestQualityPrintsWhatTheExtractionMakesOfTheClippedPage)
{
    const QualityCase& c = kCases[1];
    const Rendered r = Render(c);
    ExpectJobFrame(c, r);

    // The planes as the driver extracts them from the clipped page.
    std::string problem;
    const ModelJob model = LoadModelJob(testsupport::BuildPath("Platterline.bundle"), TRV_RASTER_MODEL,
                                        {{"QVPrintQuality", "best"}}, problem);
    ASSERT_EQ(problem, "");
    const int fd = open(render_test::LabelRaster(c.pdftoraster).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ARasterPage page;
    ASharedObjectPtr<IRasterFormat> deviceFormat;
    page.Init(ModelPageSetup(*model.info, *model.settings, deviceFormat), fd);
    ASSERT_TRUE(page.OpenRaster());
    ACupsOptions options;
    JobBands bands(page, options, *model.info,
                   trvutils::AQVString(testsupport::BuildPath("Platterline.bundle").c_str()));
    ARasterDataSourceImplCUPS source(&bands);
    ASSERT_TRUE(source.StartPage(&page));

    // The colour plane goes out as 3-byte RGB pixels, the filler component
    // of the converter's format removed.
    const Picture colour = ReadPicture(r.prefix + "-page1-plane1.png", true);
    const Picture black = ReadPicture(r.prefix + "-page1-plane0.png", false);
    std::uint32_t y = 0;
    std::uint64_t contentRows = 0, wrong = 0;
    while (!source.IsLastBand() && wrong < 10) {
        const std::vector<ARasterBandRef>* refs = source.GetBandRef();
        ASSERT_NE(refs, nullptr);
        for (const ARasterBandRef& ref : *refs) {
            for (std::uint64_t i = 0; i < ref.rows; ++i, ++y) {
                ASSERT_LT(y, colour.height);
                ASSERT_LT(y, black.height);
                const std::uint8_t* p = colour.Row(y);
                const std::uint8_t* k = black.Row(y);
                if (ref.white == 0xFF) {
                    for (std::size_t b = 0; b < std::size_t(colour.width) * 3; ++b)
                        if (p[b] != 0xFF && ++wrong < 10)
                            ADD_FAILURE() << "blank row " << y << " is not white in the colour plane";
                    for (std::size_t b = 0; b < black.width; ++b)
                        if (k[b] != 0xFF && ++wrong < 10)
                            ADD_FAILURE() << "blank row " << y << " is not white in the black plane";
                    continue;
                }
                ++contentRows;
                ASSERT_EQ(ref.bitsPerPixel, 24U);
                ASSERT_EQ(std::size_t(colour.width) * 3, ref.rowBytes);
                const std::uint8_t* q = ref.bytes.data() + i * ref.rowBytes;
                for (std::size_t b = 0; b < ref.rowBytes; ++b) {
                    const std::uint8_t mask = b % 3 == 2 ? 0xFE : 0xFF;  // method 10 keeps 7 bits of blue
                    if ((p[b] & mask) != (q[b] & mask) && ++wrong < 10)
                        ADD_FAILURE() << "colour row " << y << " byte " << b << ": " << int(p[b]) << " for "
                                      << int(q[b]);
                }
                ASSERT_EQ(std::size_t(black.width), ref.secondaryRowBytes * 8);
                const std::uint8_t* s = ref.secondaryBytes.data() + i * ref.secondaryRowBytes;
                for (std::size_t x = 0; x < black.width; ++x) {
                    const bool set = (s[x / 8] >> (7 - x % 8)) & 1;
                    if ((k[x] == 0) != set && ++wrong < 10)
                        ADD_FAILURE() << "black row " << y << " pixel " << x << " differs";
                }
            }
        }
    }
    source.EndPage(false);
    close(fd);
    EXPECT_EQ(y, colour.height);
    EXPECT_GT(contentRows, colour.height / 2);
    EXPECT_EQ(wrong, 0U);
}

}  // namespace
