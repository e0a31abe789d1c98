// The colour conversion against lcms2's own: every 8-bit RGB value, through
// each profile the driver ships and a gamma 1.8 one, comes out as a plain
// lcms2 transform of that profile (its default flags) converts it.
#include <raster/ColorProfileTransform.h>

#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include "support/Gamma18Profile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// All 2^24 colours in rows of 4096 pixels, with bytes between the rows that
// a conversion must leave alone.
constexpr std::size_t kPixels = 4096;
constexpr std::size_t kRows = (std::size_t{1} << 24) / kPixels;
constexpr std::size_t kStride = kPixels * 3 + 5;

std::vector<std::uint8_t> EveryColour()
{
    std::vector<std::uint8_t> rows(kRows * kStride, 0xA5);
    for (std::size_t i = 0; i < kRows * kPixels; ++i) {
        std::uint8_t* p = &rows[i / kPixels * kStride + i % kPixels * 3];
        p[0] = static_cast<std::uint8_t>(i >> 16);
        p[1] = static_cast<std::uint8_t>(i >> 8);
        p[2] = static_cast<std::uint8_t>(i);
    }
    return rows;
}

// The rows as lcms2 converts them with the profile's plain transform.
std::vector<std::uint8_t> AsLcms2ConvertsThem(std::vector<std::uint8_t> rows, std::string const& path)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    EXPECT_NE(profile, nullptr) << path;
    cmsHTRANSFORM plain = cmsCreateTransform(srgb, TYPE_RGB_8, profile, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    for (std::size_t y = 0; y < kRows; ++y)
        cmsDoTransform(plain, &rows[y * kStride], &rows[y * kStride], kPixels);
    cmsDeleteTransform(plain);
    cmsCloseProfile(profile);
    cmsCloseProfile(srgb);
    return rows;
}

TEST(ColorProfileTransform, EveryColourAsLcms2ConvertsIt)
{
    const testsupport::TempFolder folder;
    const std::string gamma18 = folder / "gamma-1.8.icc";
    ASSERT_TRUE(raster_test::WriteGamma18Profile(gamma18.c_str()));
    std::vector<std::string> profiles{gamma18};
    for (auto const& entry : std::filesystem::directory_iterator(
             testsupport::BuildPath("Platterline.bundle/Contents/Resources/ICCProfiles")))
        profiles.push_back(entry.path().string());
    ASSERT_GE(profiles.size(), 3u) << "the bundle's profiles";

    const std::vector<std::uint8_t> colours = EveryColour();
    for (std::string const& path : profiles) {
        SCOPED_TRACE(path);
        const std::vector<std::uint8_t> want = AsLcms2ConvertsThem(colours, path);
        ASSERT_NE(want, colours) << "the profile changes colours";
        std::vector<std::uint8_t> got = colours;
        ColorProfileTransform::ForProfile(path)->Apply(got.data(), kPixels, kRows, kStride);
        const std::size_t i =
            static_cast<std::size_t>(std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin());
        ASSERT_EQ(i, got.size()) << "differs at row " << i / kStride << " byte " << i % kStride;
    }
}

}  // namespace
