#include "raster/ADiscMask.h"

#include "raster/PendingWhiteChannel.h"
#include "raster/WhiteChannel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Integral of sqrt(1 - t^2) from 0 to x, for x in [-1, 1].
double HalfDiscIntegral(double x)
{
    x = std::clamp(x, -1.0, 1.0);
    return (x * std::sqrt(1 - x * x) + std::asin(x)) / 2;
}

// Integral over [x0, x1] of min(sqrt(1 - x^2), y) (0 outside [-1, 1]) for
// y >= 0: the part of the upper half of the unit disc below the line y.
double CappedHalfDisc(double x0, double x1, double y)
{
    if (y >= 1)
        return HalfDiscIntegral(x1) - HalfDiscIntegral(x0);
    const double xc = std::sqrt(1 - y * y);
    const double middle = std::max(0.0, std::min(x1, xc) - std::max(x0, -xc)) * y;
    double sides = 0;
    if (x0 < -xc)
        sides += HalfDiscIntegral(std::min(x1, -xc)) - HalfDiscIntegral(x0);
    if (x1 > xc)
        sides += HalfDiscIntegral(x1) - HalfDiscIntegral(std::max(x0, xc));
    return middle + sides;
}

// Area of the unit disc inside the box [x0, x1] x [y0, y1].
double DiscArea(double x0, double x1, double y0, double y1)
{
    const auto part = [&](double y) { return y >= 0 ? CappedHalfDisc(x0, x1, y) : -CappedHalfDisc(x0, x1, -y); };
    return std::max(0.0, part(y1) - part(y0));
}

std::uint16_t Blend(std::uint32_t value, std::uint32_t max, double share)
{
    return static_cast<std::uint16_t>(value + std::lround((max - value) * share));
}

}  // namespace

ADiscMask::ADiscMask(double pageWidth, double pageHeight, double radiusAx, double radiusAy, double radiusBx,
                     double radiusBy)
    : width_(pageWidth),
      cx_(pageWidth / 2),
      cy_(pageHeight / 2),
      a_{std::fabs(radiusAx), std::fabs(radiusAy)},
      b_{std::fabs(radiusBx), std::fabs(radiusBy)}
{
}

ADiscMask ADiscMask::FromDiameters(double pageWidth, double pageHeight, double diameterA, double diameterB,
                                   double horizontalDpi, double verticalDpi)
{
    // Radii are kept in millimetres as floats.
    const double radiusA = static_cast<float>(diameterA * 0.5 / 10);
    const double radiusB = static_cast<float>(diameterB * 0.5 / 10);
    const double xPerMm = horizontalDpi / 25.4;
    const double yPerMm = verticalDpi / 25.4;
    return ADiscMask(pageWidth, pageHeight, radiusA * xPerMm, radiusA * yPerMm, radiusB * xPerMm, radiusB * yPerMm);
}

double ADiscMask::Coverage(const Ellipse& e, double x, double y) const
{
    if (e.rx <= 0 || e.ry <= 0)
        return 0;
    const double x0 = (x - cx_) / e.rx, x1 = (x + 1 - cx_) / e.rx;
    const double y0 = (y - cy_) / e.ry, y1 = (y + 1 - cy_) / e.ry;
    const double fx = std::max(std::fabs(x0), std::fabs(x1));
    const double fy = std::max(std::fabs(y0), std::fabs(y1));
    if (fx * fx + fy * fy <= 1)
        return 1;
    const double nx = x0 <= 0 && x1 >= 0 ? 0 : std::min(std::fabs(x0), std::fabs(x1));
    const double ny = y0 <= 0 && y1 >= 0 ? 0 : std::min(std::fabs(y0), std::fabs(y1));
    if (nx * nx + ny * ny >= 1)
        return 0;
    return std::min(1.0, DiscArea(x0, x1, y0, y1) * e.rx * e.ry);
}

double ADiscMask::PaintedShare(std::uint64_t x, std::uint64_t y) const
{
    const double xd = static_cast<double>(x), yd = static_cast<double>(y);
    return 1 - std::fabs(Coverage(a_, xd, yd) - Coverage(b_, xd, yd));
}

void ADiscMask::Paint(ARasterBand& band, std::uint64_t firstRow) const
{
    Paint(band, firstRow, 0, std::numeric_limits<std::uint64_t>::max());
}

void ADiscMask::Paint(ARasterBand& band, std::uint64_t firstRow, std::uint64_t firstColumn,
                      std::uint64_t endColumn) const
{
    const std::uint64_t bits = band.GetColorChannelBits();
    if (bits == 0)
        return;
    const std::uint64_t components = band.GetComponents();
    PendingWhiteChannel* const pending = bits == 8 && components == 3 ? band.GetPendingWhite() : nullptr;
    const bool deferredWhite = band.IsWhiteChannelDeferred() && bits == 8 && components == 4;
    const std::uint64_t width = std::min<std::uint64_t>(band.GetWidth(), static_cast<std::uint64_t>(width_));
    const std::uint64_t xEnd = std::min(width, endColumn);
    const std::uint64_t xFirst = std::min(firstColumn, xEnd);
    const std::uint64_t pixelBytes = components * (bits / 8);
    // Pixels left of the centre column(s), the centre column(s), pixels right
    // of them. On either side each ellipse's class of a pixel (outside,
    // edge, inside) changes at most twice and in one direction, so a run of
    // pixels classed alike ends where halving finds the class change.
    const std::uint64_t leftEnd = std::min(width, cx_ >= 1 ? static_cast<std::uint64_t>(std::ceil(cx_ - 1)) : 0);
    const std::uint64_t rightStart =
        std::max(leftEnd, std::min(width, cx_ >= 0 ? static_cast<std::uint64_t>(std::floor(cx_)) + 1 : 0));
    // A row the band marks white is white where the mask would paint.
    const std::uint8_t* const white = band.GetWhiteInfo();
    for (std::uint64_t r = 0; r < band.GetHeight(); ++r) {
        if (white != nullptr && white[r] == 0xFF)
            continue;
        std::uint8_t* row = band.GetRow(r);
        const double yd = static_cast<double>(firstRow + r);
        double innerA, outerA, innerB, outerB;
        HalfWidths(a_, yd, innerA, outerA);
        HalfWidths(b_, yd, innerB, outerB);
        // Whether the pixel is wholly in (1), wholly out of (0) or on the
        // edge of (-1) each ellipse, as one code.
        const auto classify = [&](std::uint64_t x) {
            const double xd = static_cast<double>(x);
            const double near = std::min(std::fabs(xd - cx_), std::fabs(xd + 1 - cx_));
            const double far = std::max(std::fabs(xd - cx_), std::fabs(xd + 1 - cx_));
            const bool centreColumn = xd <= cx_ && xd + 1 >= cx_;
            const double nearX = centreColumn ? 0 : near;
            const int inA = far <= innerA ? 1 : nearX >= outerA ? 0 : -1;
            const int inB = far <= innerB ? 1 : nearX >= outerB ? 0 : -1;
            return (inA + 1) * 3 + (inB + 1);
        };
        for (std::uint64_t x = xFirst; x < xEnd;) {
            const int code = classify(x);
            const std::uint64_t sideEnd = std::min(xEnd, x < leftEnd ? leftEnd : x < rightStart ? x + 1 : width);
            std::uint64_t end = x + 1;  // the run is [x, end)
            for (std::uint64_t low = end, high = sideEnd; low < high;) {
                const std::uint64_t mid = low + (high - low) / 2;
                if (classify(mid) == code) {
                    end = mid + 1;
                    low = mid + 1;
                } else {
                    high = mid;
                }
            }
            const int inA = code / 3 - 1;
            const int inB = code % 3 - 1;
            if (inA >= 0 && inB >= 0) {
                // Wholly painted (every component at its maximum) or wholly kept.
                if (inA == inB) {
                    std::memset(row + x * pixelBytes, 0xFF, (end - x) * pixelBytes);
                    if (pending != nullptr)
                        pending->ForgetPixels(row + x * pixelBytes, (end - x) * pixelBytes);
                }
                x = end;
                continue;
            }
            for (; x < end; ++x)
                PaintEdgePixel(row + x * pixelBytes, components, bits, deferredWhite, pending, static_cast<double>(x),
                               yd);
        }
    }
}

void ADiscMask::HalfWidths(const Ellipse& e, double y, double& inner, double& outer) const
{
    // Of each ellipse on a row: pixels wholly inside lie within +-inner of
    // the centre, pixels wholly outside beyond +-outer; only the pixels
    // between need their covered share computed.
    inner = outer = -1;
    if (e.rx <= 0 || e.ry <= 0)
        return;
    const double d0 = y - cy_, d1 = y + 1 - cy_;
    const double nearest = d0 <= 0 && d1 >= 0 ? 0 : std::min(std::fabs(d0), std::fabs(d1));
    const double farthest = std::max(std::fabs(d0), std::fabs(d1));
    const auto half = [&](double d) { return d >= e.ry ? -1.0 : e.rx * std::sqrt(1 - (d / e.ry) * (d / e.ry)); };
    inner = half(farthest);
    outer = half(nearest);
}

void ADiscMask::PaintedSpans(std::uint64_t row, std::uint64_t width, std::uint64_t firstColumn, std::uint64_t endColumn,
                             std::vector<std::array<std::uint64_t, 2>>& spans) const
{
    spans.clear();
    const std::uint64_t xEnd = std::min({width, static_cast<std::uint64_t>(width_), endColumn});
    const std::uint64_t xFirst = std::min(firstColumn, xEnd);
    const auto add = [&](double from, double to) {
        // Whole columns within [from, to), from left to right.
        const std::uint64_t first = from <= static_cast<double>(xFirst) ? xFirst
            : from >= static_cast<double>(xEnd)                         ? xEnd
                                                                        : static_cast<std::uint64_t>(std::ceil(from));
        const std::uint64_t end = to >= static_cast<double>(xEnd) ? xEnd
            : to <= static_cast<double>(first)                    ? first
                                                                  : static_cast<std::uint64_t>(std::floor(to));
        if (first >= end)
            return;
        if (!spans.empty() && spans.back()[1] >= first)
            spans.back()[1] = std::max(spans.back()[1], end);
        else
            spans.push_back({first, end});
    };
    const double yd = static_cast<double>(row);
    double innerA, outerA, innerB, outerB;
    HalfWidths(a_, yd, innerA, outerA);
    HalfWidths(b_, yd, innerB, outerB);
    // Paint's classes, solved for the column: pixel x (covering [x, x + 1))
    // lies wholly outside an ellipse when its nearer side is at least
    // `outer` from the centre, wholly inside when its farther side is at
    // most `inner`. Each bound gives up one column more than it must, so
    // that rounding never claims a pixel Paint does not paint wholly.
    const double outside = std::max(outerA, outerB);
    if (outside < 0) {
        add(0, static_cast<double>(xEnd));  // the row misses both ellipses
        return;
    }
    add(0, cx_ - outside - 1);  // x + 1 <= cx - outside
    const double inside = std::min(innerA, innerB);
    if (inside > 0)
        add(cx_ - inside + 1, cx_ + inside - 1);                      // x >= cx - inside, x + 1 <= cx + inside
    add(cx_ + outside + 1, std::numeric_limits<double>::infinity());  // x >= cx + outside
}

void ADiscMask::PaintEdgePixel(std::uint8_t* pixel, std::uint64_t components, std::uint64_t bits, bool deferredWhite,
                               PendingWhiteChannel* pending, double xd, double yd) const
{
    const double share = 1 - std::fabs(Coverage(a_, xd, yd) - Coverage(b_, xd, yd));
    if (share <= 0)
        return;
    if (share >= 1) {
        std::memset(pixel, 0xFF, components * (bits / 8));
        if (pending != nullptr)
            pending->ForgetPixels(pixel, components);
        return;
    }
    // An RGB pixel whose W channel is pending is blended as the RGBW pixel
    // it stands for, which its widening then becomes.
    if (pending != nullptr) {
        std::array<std::uint8_t, 4> rgbw = pending->CompletePixel(pixel);
        for (std::uint8_t& c : rgbw)
            c = static_cast<std::uint8_t>(Blend(c, 0xFF, share));
        pending->SetPixel(pixel, rgbw);
        return;
    }
    // A deferred pixel holds its black in its colours: the blend takes the
    // whole pixel.
    if (deferredWhite)
        CompleteDeferredWhitePixel(pixel);
    if (bits == 8) {
        for (std::uint64_t c = 0; c < components; ++c)
            pixel[c] = static_cast<std::uint8_t>(Blend(pixel[c], 0xFF, share));
    } else {
        for (std::uint64_t c = 0; c < components; ++c) {
            std::uint16_t v;
            std::memcpy(&v, pixel + c * 2, 2);
            v = Blend(v, 0xFFFF, share);
            std::memcpy(pixel + c * 2, &v, 2);
        }
    }
}
