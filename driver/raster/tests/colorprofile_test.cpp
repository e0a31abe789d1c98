// The colour conversion against lcms2's own: every 8-bit RGB value, through
// each profile the driver ships and a few others made with lcms2, comes out
// as a plain lcms2 transform of that profile (its default flags) converts
// it. Between matrix-shaper profiles the conversion runs lcms2's tables in
// loops of its own, each of which (all the processor has) must give the
// same bytes for every input; a profile of a colour table goes to lcms2's
// transform.
#include <raster/ColorProfileTransform.h>

#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include "../src/MatrixShaper8.h"
#include "support/Gamma18Profile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

bool Save(cmsHPROFILE profile, std::string const& path)
{
    bool const saved = profile != nullptr && cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return saved;
}

// A matrix-shaper profile with the same curve on each channel.
bool WriteShaperProfile(std::string const& path, cmsCIExyYTRIPLE const& primaries, cmsToneCurve* curve)
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE const profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return Save(profile, path);
}

// Primaries far wider than sRGB's (sRGB's blue lies outside them, and
// colours clip); a curve with a linear segment, as sRGB's has.
bool WriteWideParametricProfile(std::string const& path)
{
    cmsFloat64Number const params[] = {2.6, 1.0 / 1.137, 0.137 / 1.137, 1.0 / 9.0, 0.06};
    return WriteShaperProfile(path, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.1, 0.1, 1}},
                              cmsBuildParametricToneCurve(nullptr, 4, params));
}

// A tabulated curve of 700 entries with a kink, other primaries.
bool WriteTabulatedProfile(std::string const& path)
{
    std::vector<cmsUInt16Number> table(700);
    for (std::size_t i = 0; i < table.size(); ++i) {
        double const x = static_cast<double>(i) / static_cast<double>(table.size() - 1);
        double const y = x < 0.3 ? x * 0.5 : 0.15 + std::pow((x - 0.3) / 0.7, 1.7) * 0.85;
        table[i] = static_cast<cmsUInt16Number>(std::lround(y * 65535.0));
    }
    return WriteShaperProfile(
        path, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
        cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(table.size()), table.data()));
}

// An output profile of a Lab colour table of `points` a side, no matrix.
bool WriteTableProfile(std::string const& path, cmsUInt32Number points)
{
    cmsHPROFILE const profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigRgbData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* const lut = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* const table = cmsStageAllocCLut16bit(nullptr, points, 3, 3, nullptr);
    // Lightness to grey, a and b pushing red and blue.
    auto const sample = [](cmsUInt16Number const in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        auto const clip = [](int v) { return static_cast<cmsUInt16Number>(std::clamp(v, 0, 65535)); };
        out[0] = clip(in[0] + (in[1] - 0x8080) / 2);
        out[1] = clip(in[0] - (in[1] - 0x8080) / 4 - (in[2] - 0x8080) / 4);
        out[2] = clip(in[0] - (in[2] - 0x8080) / 2);
        return 1;
    };
    bool const made = cmsStageSampleCLut16bit(table, sample, nullptr, 0) &&
        cmsPipelineInsertStage(lut, cmsAT_BEGIN, cmsStageAllocToneCurves(nullptr, 3, nullptr)) &&
        cmsPipelineInsertStage(lut, cmsAT_END, table) &&
        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr)) &&
        cmsWriteTag(profile, cmsSigBToA0Tag, lut) && cmsWriteTag(profile, cmsSigAToB0Tag, lut);
    cmsPipelineFree(lut);
    return made && Save(profile, path);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COLORPROFILE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define COLORPROFILE_SANITIZED 1
#endif

// All 2^24 colours in rows of 4096 pixels, with bytes between the rows that
// a conversion must leave alone. Under the sanitizers, which make the check
// of every colour take seconds a profile, one colour in 16, spread over the
// whole cube (the release build checks them all).
#if defined(COLORPROFILE_SANITIZED)
constexpr std::size_t kColours = std::size_t{1} << 20;
constexpr std::size_t kStep = 4099;  // odd: the colours are distinct
#else
constexpr std::size_t kColours = std::size_t{1} << 24;
constexpr std::size_t kStep = 1;
#endif
constexpr std::size_t kPixels = 4096;
constexpr std::size_t kRows = kColours / kPixels;
constexpr std::size_t kStride = kPixels * 3 + 5;

std::vector<std::uint8_t> EveryColour()
{
    std::vector<std::uint8_t> rows(kRows * kStride, 0xA5);
    for (std::size_t n = 0; n < kColours; ++n) {
        std::size_t const i = n * kStep;
        std::uint8_t* p = &rows[n / kPixels * kStride + n % kPixels * 3];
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
    struct Made {
        char const* name;
        std::function<bool(std::string const&)> write;
        bool ownTables;
    };
    std::vector<Made> const made{
        {"gamma-1.8.icc", [](std::string const& path) { return raster_test::WriteGamma18Profile(path.c_str()); }, true},
        {"wide-parametric.icc", WriteWideParametricProfile, true},
        {"tabulated.icc", WriteTabulatedProfile, true},
        {"table-9.icc", [](std::string const& path) { return WriteTableProfile(path, 9); }, false},
        {"table-17.icc", [](std::string const& path) { return WriteTableProfile(path, 17); }, false},
    };
    const testsupport::TempFolder folder;
    std::vector<std::pair<std::string, bool>> profiles;
    for (Made const& m : made) {
        ASSERT_TRUE(m.write(folder / m.name)) << m.name;
        profiles.emplace_back(folder / m.name, m.ownTables);
    }
    std::size_t shipped = 0;
    for (auto const& entry : std::filesystem::directory_iterator(
             testsupport::BuildPath("Platterline.bundle/Contents/Resources/ICCProfiles"))) {
        profiles.emplace_back(entry.path().string(), true);
        ++shipped;
    }
    ASSERT_GE(shipped, 2u) << "the bundle's profiles";

    // Each loop of the tables that the processor has, the fastest last (it
    // is the one left in use).
    struct LoopGuard {
        ~LoopGuard() { MatrixShaper8::UseLoop(MatrixShaper8::Loop::kSse41); }
    } guard;
    using Loop = std::pair<MatrixShaper8::Loop, char const*>;
    std::vector<Loop> loops;
    for (Loop const& loop : {Loop{MatrixShaper8::Loop::kScalar, "scalar"}, Loop{MatrixShaper8::Loop::kSse2, "SSE2"},
                             Loop{MatrixShaper8::Loop::kSse41, "SSE4.1"}})
        if (MatrixShaper8::UseLoop(loop.first) == loop.first)
            loops.push_back(loop);

    const std::vector<std::uint8_t> colours = EveryColour();
    for (auto const& [path, ownTables] : profiles) {
        SCOPED_TRACE(path);
        const std::vector<std::uint8_t> want = AsLcms2ConvertsThem(colours, path);
        ASSERT_NE(want, colours) << "the profile changes colours";
        const auto transform = ColorProfileTransform::ForProfile(path);
        EXPECT_EQ(transform->UsesOwnTables(), ownTables);
        for (auto const& [loop, name] : loops) {
            SCOPED_TRACE(name);
            MatrixShaper8::UseLoop(loop);
            std::vector<std::uint8_t> got = colours;
            // Odd counts and rows that start at every offset in a word; the
            // last column alone.
            transform->Apply(got.data(), kPixels - 1, kRows, kStride);
            transform->Apply(got.data() + (kPixels - 1) * 3, 1, kRows, kStride);
            if (std::memcmp(got.data(), want.data(), got.size()) != 0) {
                const std::size_t i =
                    static_cast<std::size_t>(std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin());
                ADD_FAILURE() << "differs at row " << i / kStride << " byte " << i % kStride;
            }
        }
    }
}

}  // namespace
