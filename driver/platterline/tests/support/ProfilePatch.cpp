// trv-test-profile-patch R G B PROFILE...: what each colour profile makes of
// one sRGB colour (8 bits a component), as the rasterizer's conversion
// through a printer profile does it (sRGB to the profile, perceptual
// intent): one line "r g b" per profile, in order. Exits 2 on bad arguments
// or a profile that does not open as an RGB output profile.
// trv-test-profile-patch --gamma G OUTPUT: writes a test profile unlike the
// shipped ones: sRGB's primaries and white, a gamma of G (0.5 to 4) alone.
#include <lcms2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool Component(char const* text, cmsUInt8Number& value)
{
    char* end = nullptr;
    long const number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < 0 || number > 255)
        return false;
    value = static_cast<cmsUInt8Number>(number);
    return true;
}

// Quiet: the one error line is ours.
void NoLog(cmsContext, cmsUInt32Number, char const*) {}

int WriteGammaProfile(char const* gammaText, char const* output)
{
    char* end = nullptr;
    double const gamma = std::strtod(gammaText, &end);
    if (end == gammaText || *end != '\0' || !(gamma >= 0.5 && gamma <= 4)) {
        std::fprintf(stderr, "trv-test-profile-patch: gamma \"%s\" is not from 0.5 to 4\n", gammaText);
        return 2;
    }
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    cmsCIExyYTRIPLE const primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* const curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE const profile = curve != nullptr ? cmsCreateRGBProfile(&white, &primaries, curves) : nullptr;
    bool const written = profile != nullptr && cmsSaveProfileToFile(profile, output);
    if (profile != nullptr)
        cmsCloseProfile(profile);
    if (curve != nullptr)
        cmsFreeToneCurve(curve);
    if (!written) {
        std::fprintf(stderr, "trv-test-profile-patch: cannot write \"%s\"\n", output);
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--gamma")
        return WriteGammaProfile(argv[2], argv[3]);
    cmsUInt8Number colour[3] = {0, 0, 0};
    if (argc < 5 || !Component(argv[1], colour[0]) || !Component(argv[2], colour[1]) ||
        !Component(argv[3], colour[2])) {
        std::fprintf(stderr, "usage: trv-test-profile-patch R G B PROFILE... (components 0 to 255)\n");
        return 2;
    }
    cmsSetLogErrorHandler(NoLog);
    cmsHPROFILE const source = cmsCreate_sRGBProfile();
    int status = 0;
    for (int i = 4; i < argc && status == 0; ++i) {
        cmsHPROFILE const profile = cmsOpenProfileFromFile(argv[i], "r");
        cmsHTRANSFORM const transform = profile != nullptr && cmsGetColorSpace(profile) == cmsSigRgbData
            ? cmsCreateTransform(source, TYPE_RGB_8, profile, TYPE_RGB_8, INTENT_PERCEPTUAL, 0)
            : nullptr;
        if (transform == nullptr) {
            std::fprintf(stderr, "trv-test-profile-patch: \"%s\" is no RGB colour profile\n", argv[i]);
            status = 2;
        } else {
            cmsUInt8Number out[3] = {0, 0, 0};
            cmsDoTransform(transform, colour, out, 1);
            std::printf("%d %d %d\n", out[0], out[1], out[2]);
            cmsDeleteTransform(transform);
        }
        if (profile != nullptr)
            cmsCloseProfile(profile);
    }
    cmsCloseProfile(source);
    return status;
}
