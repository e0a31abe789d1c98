// Black-plane extraction: 8-bit black from gray and RGB24 pages, and the
// 1-bit black plane (with the darkened colour plane) from RGBW32 pages.
#include "ExtractionAlgorithms.h"

#include "ExtractionRows.h"

#include "raster/IRasterFormat.h"
#include "raster/PixelRuns.h"

std::uint64_t AK8FromW8ExtractionAlgorithm::Extract(const ARasterBand& source, ARasterBand* windows,
                                                    const ARasterInfo* infos, std::int32_t)
{
    ARasterBand& plane = windows[kBlackPlane];
    const ARasterInfo& info = infos[kBlackPlane];
    if (info.verticalFactor == 0 || (info.horizontalFactor != 1 && info.horizontalFactor != 2))
        return source.GetHeight();
    const bool half = info.horizontalFactor == 2;
    const std::uint64_t sourceSpan = SpanBytes(source);
    const std::uint64_t span = Min(SpanBytes(plane), half ? (sourceSpan + 1) / 2 : sourceSpan);
    ExtractRows(
        source, plane, info.verticalFactor, 0,
        [sourceSpan](const std::uint8_t* s) { return !find_if_not_uint8(s, 0, sourceSpan); },
        [&](std::uint8_t* d, const std::uint8_t* s) {
            if (!half) {
                std::memcpy(d, s, span);
                return;
            }
            for (std::uint64_t i = 0; i < span; ++i)
                d[i] = s[2 * i];
        });
    return source.GetHeight();
}

std::uint64_t AK8FromRGB24ExtractionAlgorithm::Extract(const ARasterBand& source, ARasterBand* windows,
                                                       const ARasterInfo*, std::int32_t)
{
    // No scaling: plane row r from source row r, one source pixel per byte.
    ARasterBand& plane = windows[kBlackPlane];
    const std::uint64_t sourceSpan = SpanBytes(source);
    const std::uint64_t bytes = Min(SpanBytes(plane), source.GetWidth());
    ExtractRows(
        source, plane, 1, 0xFF, [sourceSpan](const std::uint8_t* s) { return !find_if_not_uint8(s, 0xFF, sourceSpan); },
        [&](std::uint8_t* d, const std::uint8_t* s) {
            for (std::uint64_t i = 0; i < bytes; ++i)
                d[i] = s[3 * i];
        });
    return source.GetHeight();
}

std::uint64_t AK1FromRGBW32ExtractionAlgorithm::Extract(const ARasterBand& source, ARasterBand* windows,
                                                        const ARasterInfo* infos, std::int32_t)
{
    ARasterBand& black = windows[kBlackPlane];
    ARasterBand& color = windows[kColorPlane];
    const ARasterInfo& info = infos[kColorPlane];
    const std::uint64_t h = info.horizontalFactor;
    if (info.verticalFactor == 0 || (h != 1 && h != 2) || color.IsEmpty())
        return source.GetHeight();

    // Black row geometry: the bits end at bit e, in the row's last byte
    // (partly used when e is not a multiple of 8). The bytes holding the
    // row's first and last bits are merged, so that bits outside the row keep
    // their values.
    const std::uint64_t e = black.GetBitsPerPixel() * black.GetWidth() + black.GetBitOffset();
    const auto tailMask = static_cast<std::uint8_t>(e % 8 == 0 ? 0 : 0xFF << (8 - e % 8));
    const std::uint64_t blackBytes = e / 8 + (tailMask != 0 ? 1 : 0);
    const std::uint64_t colorStep = color.GetBitsPerPixel() / 8;
    const std::uint64_t colorSkip = color.GetComponents() == 4 ? 1 : 0;
    if (colorStep < 3 || source.GetBitsPerPixel() != 32)
        return source.GetHeight();  // not RGBW pixels into a colour plane of whole-byte pixels
    const std::uint64_t sourceStep = h * (source.GetBitsPerPixel() / 8);
    // One black bit per colour pixel; never more pixels than either plane
    // row or the source row holds.
    const std::uint64_t pixels = Min(Min(color.GetWidth(), black.GetWidth()), SampledPixels(source, h));
    const auto firstBit = static_cast<std::uint8_t>(0x80 >> black.GetBitOffset());
    const auto headMask = static_cast<std::uint8_t>(0xFF >> black.GetBitOffset());
    const bool blackWhiteInfo = black.GetWhiteInfo() != nullptr;

    for (std::uint64_t r = 0; r < color.GetHeight(); ++r) {
        const std::uint8_t* s = source.GetRow(r * info.verticalFactor);
        std::uint8_t* k = black.GetRow(r);
        if (blackWhiteInfo) {
            if (KnownWhite(source, r * info.verticalFactor) ||
                !find_if_not_uint32_by_mask_0xFF000000(s, 0xFFFFFFFFu, source.GetWidth())) {
                std::memset(k, 0, blackBytes);
                *black.GetWhiteInfoRow(r) = 0xFF;
                continue;
            }
            *black.GetWhiteInfoRow(r) = 0;
        }
        std::uint8_t* c = color.GetRow(r) + colorSkip;
        bool hasColor = false;
        std::uint8_t bit = firstBit;
        std::uint8_t acc = 0;
        bool firstByte = true;
        auto store = [&](std::uint8_t mask) {
            // The first byte keeps the bits before the row's first pixel.
            if (firstByte && headMask != 0xFF)
                mask &= headMask;
            *k = static_cast<std::uint8_t>((*k & ~mask) | (acc & mask));
            firstByte = false;
        };
        for (std::uint64_t x = 0; x < pixels; ++x, s += sourceStep, c += colorStep) {
            const std::uint8_t w = s[3];
            if (w == 0) {
                acc |= bit;
            } else if (w != 0xFF) {
                const int lack = 255 - w;
                c[0] = static_cast<std::uint8_t>(s[0] > lack ? s[0] - lack : 0);
                c[1] = static_cast<std::uint8_t>(s[1] > lack ? s[1] - lack : 0);
                c[2] = static_cast<std::uint8_t>(s[2] > lack ? s[2] - lack : 0);
                hasColor = true;
            }
            bit >>= 1;
            if (bit == 0) {
                store(0xFF);
                ++k;
                bit = 0x80;
                acc = 0;
            }
        }
        if (bit != 0x80)
            store(static_cast<std::uint8_t>(~(2 * bit - 1)));  // the bits collected so far
        if (hasColor && blackWhiteInfo && color.GetWhiteInfo() != nullptr)
            *color.GetWhiteInfoRow(r) = 0;
    }
    return source.GetHeight();
}
