// The scalar 4-to-3 byte copies, the vector path's tail and fallback, and
// whether the pixel kernels take their fast and vector paths.
#ifndef RASTER_SRC_PIXELCOPY_H
#define RASTER_SRC_PIXELCOPY_H

#include <cstddef>

void ScalarCopyRGBAToRGB(void* dst, const void* src, std::size_t pixels);
void ScalarCopyARGBToRGB(void* dst, const void* src, std::size_t pixels);

// Whether the kernels take their fast paths (SetPixelCopyPath does not
// force the plain code): the deferred W channel's and the 4-to-3 byte
// copies' vector paths, the smoothing filter's runs of one colour and its
// skipped passes below strength 3, the mode-10 row encoder's 32-byte
// paths.
bool UsesFastPaths();
// Whether a kernel takes its vector path: fast paths are taken and the
// processor has the unit (Gestalt's processor features).
bool UsesVectorUnit();

#endif
