// An RGB output profile unlike sRGB, for the tests and the fuzz target: its
// primaries, D65 white, gamma 1.8. sRGB 51 153 102 becomes 38 135 83 in it
// (lcms2, perceptual).
#ifndef RASTER_TESTS_GAMMA18PROFILE_H
#define RASTER_TESTS_GAMMA18PROFILE_H

#include <lcms2.h>

namespace raster_test {

// Writes the profile to `path`; false when it could not.
inline bool WriteGamma18Profile(char const* path)
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    cmsCIExyYTRIPLE const primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    bool const written = profile != nullptr && cmsSaveProfileToFile(profile, path);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return written;
}

}  // namespace raster_test

#endif
