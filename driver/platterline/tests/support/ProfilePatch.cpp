// trv-test-profile-patch R G B PROFILE...: what each colour profile makes of
// one sRGB colour (8 bits a component), as the rasterizer's conversion
// through a printer profile does it (sRGB to the profile, perceptual
// intent): one line "r g b" per profile, in order. Exits 2 on bad arguments
// or a profile that does not open as an RGB output profile.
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
void NoLog(cmsContext, cmsUInt32Number, char const*) { }

}  // namespace

int main(int argc, char** argv)
{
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
