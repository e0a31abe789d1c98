// The scalar 4-to-3 byte copies, the vector path's tail and fallback.
#ifndef RASTER_SRC_PIXELCOPY_H
#define RASTER_SRC_PIXELCOPY_H

#include <cstddef>

void ScalarCopyRGBAToRGB(void* dst, const void* src, std::size_t pixels);
void ScalarCopyARGBToRGB(void* dst, const void* src, std::size_t pixels);

#endif
