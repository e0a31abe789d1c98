// The W channel of an RGBW pixel made from its RGB colour, as the CUPS
// RGB-to-CMYK black generation makes it: with C, M, Y the complements of R,
// G, B, the black k is min(C, M, Y) scaled by (min / max)^2 (k^3 / max^2,
// truncated; min itself when all three are equal), W = 255 - k, and each
// colour component is lifted by k (255 - (C - k)). A raster asked of the
// rasterizer as RGB and given this channel here equals, byte for byte, the
// RGBW raster it writes itself.
#ifndef RASTER_WHITECHANNEL_H
#define RASTER_WHITECHANNEL_H

#include <cstdint>

// Converts `pixels` pixels of 3 bytes (R, G, B) at `rgb` into pixels of 4
// bytes (R, G, B, W) at `rgbw`. They overlap only as a row is widened in
// place: `rgb` at `rgbw + pixels` or later (each pixel is read before the
// bytes written reach it).
void AddWhiteChannel(std::uint8_t const* rgb, std::uint8_t* rgbw, std::uint64_t pixels);

// The same pixels with W = 255 and the colours unchanged: no black is taken
// out of them. The same overlap is allowed.
void AddWhiteChannelWithoutBlack(std::uint8_t const* rgb, std::uint8_t* rgbw, std::uint64_t pixels);

// The W channel deferred: black (0, 0, 0) becomes (255, 255, 255, 0) as
// AddWhiteChannel makes it, every other pixel keeps its colours with
// W = 255. The one-bit black and darkened colour planes of RGB24_K1 are the
// same from these pixels as from AddWhiteChannel's (the darkening takes out
// of each colour component the black that AddWhiteChannel added to it), and
// so are their grey forms (the luminance of R + k, G + k, B + k is the
// luminance of R, G, B plus k). A pixel blended toward white is not: it is
// completed first (CompleteDeferredWhitePixel). The same overlap is allowed.
void AddDeferredWhiteChannel(std::uint8_t const* rgb, std::uint8_t* rgbw, std::uint64_t pixels);

// Makes a pixel of AddDeferredWhiteChannel's the pixel AddWhiteChannel makes
// of the same colour.
void CompleteDeferredWhitePixel(std::uint8_t* rgbw);

#endif
