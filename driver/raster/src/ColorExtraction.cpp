// Colour-plane extraction: RGB24, XRGB32 and RGB48 planes from RGB24,
// RGBW32 and RGB48 pages.
#include "ExtractionAlgorithms.h"

#include "ExtractionRows.h"

#include "raster/IRasterFormat.h"
#include "raster/PixelRuns.h"

namespace {

bool UsableFactors(const ARasterInfo& info, bool allowHalf)
{
    return info.verticalFactor != 0 && (info.horizontalFactor == 1 || (allowHalf && info.horizontalFactor == 2));
}

// Every byte of the source span is 0xFF.
struct BytesWhite {
    std::uint64_t span;
    bool operator()(const std::uint8_t* s) const { return !find_if_not_uint8(s, 0xFF, span); }
};

// Every RGBW pixel has R = G = B = 0xFF.
struct RGBWhite {
    std::uint64_t pixels;
    bool operator()(const std::uint8_t* s) const
    {
        return !find_if_not_uint32_by_mask_0x00FFFFFF(s, 0xFFFFFFFFu, pixels);
    }
};

// Every other source pixel's first three bytes (R, G, B), `step` bytes
// apart, to `pixels` three-byte plane pixels.
void CopyEveryOtherRGB(std::uint8_t* d, const std::uint8_t* s, std::uint64_t pixels, std::uint64_t step)
{
    for (std::uint64_t i = 0; i < pixels; ++i, d += 3, s += step) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}

// The same to four-byte (filler, R, G, B) plane pixels: the filler byte of
// the first `zeroFillers` pixels is 0, the others' is left as it is.
void CopyEveryOtherXRGB(std::uint8_t* d, const std::uint8_t* s, std::uint64_t pixels, std::uint64_t step,
                        std::uint64_t zeroFillers)
{
    for (std::uint64_t i = 0; i < pixels; ++i, d += 4, s += step) {
        if (i < zeroFillers)
            d[0] = 0;
        d[1] = s[0];
        d[2] = s[1];
        d[3] = s[2];
    }
}

// The colour plane's rows from the source's when its factors are usable
// (`allowHalf`: every other pixel too): `makeRow(plane, half)` gives the
// row conversion, `white` tells a source row with no content. The source's
// height in every case.
template <class White, class MakeRow>
std::uint64_t ExtractColorPlane(const ARasterBand& source, ARasterBand* windows, const ARasterInfo* infos,
                                bool allowHalf, White white, MakeRow makeRow)
{
    ARasterBand& plane = windows[kColorPlane];
    const ARasterInfo& info = infos[kColorPlane];
    if (UsableFactors(info, allowHalf))
        ExtractRows(source, plane, info.verticalFactor, 0xFF, white, makeRow(plane, info.horizontalFactor == 2));
    return source.GetHeight();
}

}  // namespace

std::uint64_t AExtractionAlgorithm::Extract(const ARasterBand&, ARasterBand*, const ARasterInfo*, std::int32_t)
{
    return 0;
}

std::uint64_t ARGB24FromRGB24ExtractionAlgorithm::Extract(const ARasterBand& source, ARasterBand* windows,
                                                          const ARasterInfo* infos, std::int32_t)
{
    const std::uint64_t sourceSpan = SpanBytes(source);
    return ExtractColorPlane(source, windows, infos, true, BytesWhite{sourceSpan},
                             [&](const ARasterBand& plane, bool half) {
                                 const std::uint64_t span = Min(SpanBytes(plane), sourceSpan);
                                 const std::uint64_t pixels = Min(plane.GetWidth(), SampledPixels(source, 2));
                                 return [=](std::uint8_t* d, const std::uint8_t* s) {
                                     if (half)
                                         CopyEveryOtherRGB(d, s, pixels, 6);
                                     else
                                         std::memcpy(d, s, span);
                                 };
                             });
}

std::uint64_t ARGB32FromRGB24ExtractionAlgorithm::Extract(const ARasterBand& source, ARasterBand* windows,
                                                          const ARasterInfo* infos, std::int32_t)
{
    return ExtractColorPlane(
        source, windows, infos, true, BytesWhite{SpanBytes(source)}, [&](const ARasterBand& plane, bool half) {
            const std::uint64_t pixels = Min(plane.GetWidth(), half ? SampledPixels(source, 2) : source.GetWidth());
            // The filler byte is 0 in every pixel but the last one, whose
            // filler byte is left as it is.
            return [=](std::uint8_t* d, const std::uint8_t* s) {
                if (half)
                    CopyEveryOtherXRGB(d, s, pixels, 6, pixels == 0 ? 0 : pixels - 1);
                else
                    copy_RGB_to_ARGB(d, s, pixels);
            };
        });
}

std::uint64_t ARGB24FromRGBW32ExtractionAlgorithm::Extract(const ARasterBand& source, ARasterBand* windows,
                                                           const ARasterInfo* infos, std::int32_t)
{
    return ExtractColorPlane(
        source, windows, infos, true, RGBWhite{source.GetWidth()}, [&](const ARasterBand& plane, bool half) {
            const std::uint64_t pixels = Min(plane.GetWidth(), half ? SampledPixels(source, 2) : source.GetWidth());
            return [=](std::uint8_t* d, const std::uint8_t* s) {
                if (half)
                    CopyEveryOtherRGB(d, s, pixels, 8);
                else
                    copy_RGBA_to_RGB(d, s, pixels);
            };
        });
}

std::uint64_t ARGB32FromRGBW32ExtractionAlgorithm::Extract(const ARasterBand& source, ARasterBand* windows,
                                                           const ARasterInfo* infos, std::int32_t)
{
    return ExtractColorPlane(
        source, windows, infos, true, RGBWhite{source.GetWidth()}, [&](const ARasterBand& plane, bool half) {
            const std::uint64_t planeSpan = SpanBytes(plane);
            // Shifted by one byte: each plane pixel is
            // (previous W, R, G, B).
            const std::uint64_t shifted = planeSpan == 0 ? 0 : Min(planeSpan - 1, SpanBytes(source));
            const std::uint64_t pixels = Min(plane.GetWidth(), SampledPixels(source, 2));
            return [=](std::uint8_t* d, const std::uint8_t* s) {
                if (half)
                    CopyEveryOtherXRGB(d, s, pixels, 8, pixels);
                else
                    std::memcpy(d + 1, s, shifted);
            };
        });
}

std::uint64_t ARGB48FromRGB48ExtractionAlgorithm::Extract(const ARasterBand& source, ARasterBand* windows,
                                                          const ARasterInfo* infos, std::int32_t)
{
    const std::uint64_t sourceSpan = SpanBytes(source);
    return ExtractColorPlane(source, windows, infos, false, BytesWhite{sourceSpan},
                             [&](const ARasterBand& plane, bool) {
                                 const std::uint64_t span = Min(SpanBytes(plane), sourceSpan);
                                 return [=](std::uint8_t* d, const std::uint8_t* s) { std::memcpy(d, s, span); };
                             });
}
