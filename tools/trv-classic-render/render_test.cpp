// trv-classic-render end to end: a repository whose model names the Gorvin
// renderer renders pdftoraster pages of the sample label; trv-pcl draws
// the stream, whose colour picture equals, within method 10's loss (the
// lowest bit of blue), what trv-raster --render makes of the same pages
// through the shipped renderer.
#include "ChildRun.h"

#include <support/RenderTestSupport.h>

#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Slurp(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

Picture ReadRGB(std::string const& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture p;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error(path + ": " + image.message);
    image.format = PNG_FORMAT_RGB;
    p.width = image.width;
    p.height = image.height;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr))
        throw std::runtime_error(path + ": " + image.message);
    return p;
}

// The build tree's repository with the model's renderer role naming the
// older build's Gorvin renderer.
std::string GorvinRepository(testsupport::TempFolder const& work)
{
    namespace fs = std::filesystem;
    fs::path const from = testsupport::BuildPath("Platterline.bundle/Contents/Resources/XMLData");
    fs::path const to = work / "XMLData";
    fs::copy(from, to, fs::copy_options::recursive);
    fs::path const model = to / "Printers/Varnholt_Quenby.xml";
    std::string text = Slurp(model);
    std::string const role = "<ARenderer Type=\"STRING\">AFlowFileQLMRenderer</ARenderer>";
    std::size_t const at = text.find(role);
    if (at == std::string::npos)
        throw std::runtime_error("the model names no renderer role to replace");
    text.replace(at, role.size(), "<ARenderer Type=\"STRING\">AQLMGorvinTavnikRenderer</ARenderer>");
    std::ofstream(model, std::ios::binary | std::ios::trunc) << text;
    return to.string();
}

TEST(ClassicRender, LabelThroughTheGorvinRendererMatchesTheShippedRenderer)
{
    testsupport::TempFolder work;
    std::string const repository = GorvinRepository(work);
    std::string const& raster = render_test::LabelRaster("Resolution=600dpi ColorModel=RGB");

    std::string const classic = work / "classic", shipped = work / "shipped";
    ASSERT_EQ(RunChild({testsupport::BuildPath(TRV_CLASSIC_RENDER_TOOL), repository, "Varnholt Quenby", raster,
                        classic + ".prn"})
                  .exitCode,
              0);
    ASSERT_EQ(RunChild({testsupport::BuildPath(TRV_RASTER_TOOL), "--render", shipped + ".prn", raster}).exitCode, 0);
    ASSERT_EQ(
        RunChild({testsupport::BuildPath(TRV_PCL_TOOL), "--png", classic, classic + ".prn"}, classic + ".txt").exitCode,
        0);
    ASSERT_EQ(
        RunChild({testsupport::BuildPath(TRV_PCL_TOOL), "--png", shipped, shipped + ".prn"}, shipped + ".txt").exitCode,
        0);

    // The Gorvin job header: the PJL born-on date, then the language
    // version; the pages announce one colour plane (no black at normal
    // quality) after their media source.
    std::string const listing = Slurp(classic + ".txt");
    std::size_t const bornOn = listing.find("@PJL JOB NAME=");
    ASSERT_NE(bornOn, std::string::npos) << listing.substr(0, 2000);
    EXPECT_LT(bornOn, listing.find("@PJL\n", bornOn));
    EXPECT_NE(listing.find("ESC*o14W"), std::string::npos);
    EXPECT_NE(listing.find("ESC*g7W"), std::string::npos);
    EXPECT_EQ(listing.find("ESC*g12W"), std::string::npos);

    // One colour plane: trv-pcl draws it as plane 0 of the older stream and
    // as plane 1 beside the shipped stream's black plane.
    Picture const older = ReadRGB(classic + "-page1-plane0.png");
    Picture const newer = ReadRGB(shipped + "-page1-plane1.png");
    ASSERT_EQ(older.width, newer.width);
    ASSERT_EQ(older.height, newer.height);
    ASSERT_EQ(older.rgb.size(), newer.rgb.size());
    std::uint64_t differing = 0, ink = 0;
    for (std::size_t b = 0; b < older.rgb.size(); ++b) {
        std::uint8_t const mask = b % 3 == 2 ? 0xFE : 0xFF;
        if ((older.rgb[b] & mask) != (newer.rgb[b] & mask))
            ++differing;
        if (older.rgb[b] != 0xFF)
            ++ink;
    }
    EXPECT_EQ(differing, 0u);
    // The label shows: a good part of the picture carries ink, and the
    // corner outside the ring is white.
    EXPECT_GT(ink, older.rgb.size() / 4);
    EXPECT_EQ(older.rgb[0] & older.rgb[1] & older.rgb[2], 0xFF);
}

}  // namespace
