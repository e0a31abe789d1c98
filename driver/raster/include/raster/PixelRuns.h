// Free functions over runs of pixels in memory: blank tests, common-prefix
// lengths, 3-byte/4-byte pixel conversions and bitwise inversion.
//
// Runs need no alignment. Word functions read each 32-bit word in the
// machine's byte order. No function reads or writes outside its run, keeps
// state or allocates.
#ifndef RASTER_PIXELRUNS_H
#define RASTER_PIXELRUNS_H

#include <cstddef>
#include <cstdint>

// True when some element of the run differs from value (after the mask);
// false for an empty run.
bool find_if_not_uint32(const void* words, std::uint32_t value, std::size_t count);
bool find_if_not_uint32_by_mask_0x00FFFFFF(const void* words, std::uint32_t value, std::size_t count);
bool find_if_not_uint32_by_mask_0xFFFFFF00(const void* words, std::uint32_t value, std::size_t count);
bool find_if_not_uint32_by_mask_0x000000FF(const void* words, std::uint32_t value, std::size_t count);
bool find_if_not_uint32_by_mask_0xFF000000(const void* words, std::uint32_t value, std::size_t count);
bool find_if_not_uint8(const void* bytes, std::uint32_t value, std::size_t count);

// Number of leading positions at which both runs hold the same element.
std::size_t count_while_equal_uint32(const void* a, const void* b, std::size_t count);
std::size_t count_while_equal_uint8(const void* a, const void* b, std::size_t count);

// Conversions: destination, source, pixel count; the runs do not overlap.
// RGBA to RGB keeps bytes 0-2, ARGB to RGB keeps bytes 1-3; RGB to ARGB
// fills bytes 1-3 and leaves byte 0 without a defined value.
void copy_RGBA_to_RGB(void* dst, const void* src, std::size_t pixels);
void copy_ARGB_to_RGB(void* dst, const void* src, std::size_t pixels);
void copy_RGB_to_ARGB(void* dst, const void* src, std::size_t pixels);

// The 4-to-3 byte copies take a vector path, 32 pixels a pass, when both
// runs are 16-byte aligned and the processor has a vector unit (Gestalt's
// processor features); the rest of the run and every other run are copied
// by the scalar code. Both paths give the same bytes. Tests force the scalar
// path and count the vector passes made. Forced, it also keeps the other
// pixel kernels (the deferred W channel, the colour smoothing, the mode-10
// row encoder) to their plain code, which gives the same bytes as their
// fast paths.
enum class PixelCopyPath { kAuto, kScalar };
void SetPixelCopyPath(PixelCopyPath path);
std::uint64_t GetPixelCopyVectorPasses();

// Complements every bit of the run in place.
void invert_uint32(void* words, std::size_t count);
void invert_uint8(void* bytes, std::size_t count);

#endif
