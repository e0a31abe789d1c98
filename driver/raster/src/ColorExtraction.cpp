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

}  // namespace

std::uint64_t AExtractionAlgorithm::Extract(const ARasterBand&, ARasterBand*, const ARasterInfo*, std::int32_t)
{
    return 0;
}

std::uint64_t ARGB24FromRGB24ExtractionAlgorithm::Extract(const ARasterBand& source, ARasterBand* windows,
                                                          const ARasterInfo* infos, std::int32_t)
{
    ARasterBand& plane = windows[kColorPlane];
    const ARasterInfo& info = infos[kColorPlane];
    if (!UsableFactors(info, true))
        return source.GetHeight();
    const std::uint64_t sourceSpan = SpanBytes(source);
    const std::uint64_t span = Min(SpanBytes(plane), sourceSpan);
    const std::uint64_t pixels = Min(plane.GetWidth(), SampledPixels(source, 2));
    const bool half = info.horizontalFactor == 2;
    ExtractRows(source, plane, info.verticalFactor, 0xFF, BytesWhite{sourceSpan},
                [&](std::uint8_t* d, const std::uint8_t* s) {
                    if (!half) {
                        std::memcpy(d, s, span);
                        return;
                    }
                    for (std::uint64_t i = 0; i < pixels; ++i, d += 3, s += 6) {
                        d[0] = s[0];
                        d[1] = s[1];
                        d[2] = s[2];
                    }
                });
    return source.GetHeight();
}

std::uint64_t ARGB32FromRGB24ExtractionAlgorithm::Extract(const ARasterBand& source, ARasterBand* windows,
                                                          const ARasterInfo* infos, std::int32_t)
{
    ARasterBand& plane = windows[kColorPlane];
    const ARasterInfo& info = infos[kColorPlane];
    if (!UsableFactors(info, true))
        return source.GetHeight();
    const bool half = info.horizontalFactor == 2;
    const std::uint64_t pixels = Min(plane.GetWidth(), half ? SampledPixels(source, 2) : source.GetWidth());
    ExtractRows(source, plane, info.verticalFactor, 0xFF, BytesWhite{SpanBytes(source)},
                [&](std::uint8_t* d, const std::uint8_t* s) {
                    if (!half) {
                        copy_RGB_to_ARGB(d, s, pixels);
                        return;
                    }
                    // The filler byte is 0 in every pixel but the last one,
                    // whose filler byte is left as it is.
                    for (std::uint64_t i = 0; i < pixels; ++i, d += 4, s += 6) {
                        if (i + 1 < pixels)
                            d[0] = 0;
                        d[1] = s[0];
                        d[2] = s[1];
                        d[3] = s[2];
                    }
                });
    return source.GetHeight();
}

std::uint64_t ARGB24FromRGBW32ExtractionAlgorithm::Extract(const ARasterBand& source, ARasterBand* windows,
                                                           const ARasterInfo* infos, std::int32_t)
{
    ARasterBand& plane = windows[kColorPlane];
    const ARasterInfo& info = infos[kColorPlane];
    if (!UsableFactors(info, true))
        return source.GetHeight();
    const bool half = info.horizontalFactor == 2;
    const std::uint64_t pixels = Min(plane.GetWidth(), half ? SampledPixels(source, 2) : source.GetWidth());
    ExtractRows(source, plane, info.verticalFactor, 0xFF, RGBWhite{source.GetWidth()},
                [&](std::uint8_t* d, const std::uint8_t* s) {
                    if (!half) {
                        copy_RGBA_to_RGB(d, s, pixels);
                        return;
                    }
                    for (std::uint64_t i = 0; i < pixels; ++i, d += 3, s += 8) {
                        d[0] = s[0];
                        d[1] = s[1];
                        d[2] = s[2];
                    }
                });
    return source.GetHeight();
}

std::uint64_t ARGB32FromRGBW32ExtractionAlgorithm::Extract(const ARasterBand& source, ARasterBand* windows,
                                                           const ARasterInfo* infos, std::int32_t)
{
    ARasterBand& plane = windows[kColorPlane];
    const ARasterInfo& info = infos[kColorPlane];
    if (!UsableFactors(info, true))
        return source.GetHeight();
    const bool half = info.horizontalFactor == 2;
    const std::uint64_t planeSpan = SpanBytes(plane);
    // Shifted by one byte: each plane pixel is (previous W, R, G, B).
    const std::uint64_t shifted = planeSpan == 0 ? 0 : Min(planeSpan - 1, SpanBytes(source));
    const std::uint64_t pixels = Min(plane.GetWidth(), SampledPixels(source, 2));
    ExtractRows(source, plane, info.verticalFactor, 0xFF, RGBWhite{source.GetWidth()},
                [&](std::uint8_t* d, const std::uint8_t* s) {
                    if (!half) {
                        std::memcpy(d + 1, s, shifted);
                        return;
                    }
                    for (std::uint64_t i = 0; i < pixels; ++i, d += 4, s += 8) {
                        d[0] = 0;
                        d[1] = s[0];
                        d[2] = s[1];
                        d[3] = s[2];
                    }
                });
    return source.GetHeight();
}

std::uint64_t ARGB48FromRGB48ExtractionAlgorithm::Extract(const ARasterBand& source, ARasterBand* windows,
                                                          const ARasterInfo* infos, std::int32_t)
{
    ARasterBand& plane = windows[kColorPlane];
    const ARasterInfo& info = infos[kColorPlane];
    if (!UsableFactors(info, false))
        return source.GetHeight();
    const std::uint64_t sourceSpan = SpanBytes(source);
    const std::uint64_t span = Min(SpanBytes(plane), sourceSpan);
    ExtractRows(source, plane, info.verticalFactor, 0xFF, BytesWhite{sourceSpan},
                [&](std::uint8_t* d, const std::uint8_t* s) { std::memcpy(d, s, span); });
    return source.GetHeight();
}
