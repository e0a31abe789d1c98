// The raster job's checks of a custom paper size: the size against the
// model's limits, and the paper and page rectangles with the model's margins.
#ifndef RASTERJOB_CUSTOMPAPERCHECK_H
#define RASTERJOB_CUSTOMPAPERCHECK_H

#include <array>

// Top, left, bottom, right in points.
using PaperRect = std::array<double, 4>;

struct CustomPaperRects {
    PaperRect paper;
    PaperRect page;
};

// The page starts at the origin; the paper extends beyond it by the margins.
CustomPaperRects ApplyCustomPaperMargins(PaperRect const& paper, PaperRect const& margins);

// Whether a paper fits the limits {minimum length, minimum width, maximum
// length, maximum width} (points; limits included). Widths run across the
// page, lengths along it.
bool CustomPaperFitsLimits(PaperRect const& paper, PaperRect const& limits);

#endif
