// Paints white what lies outside the printable ring of a disc: inside the
// page and in neither or both of two ellipses about the page's centre (the
// even-odd region of page, hole and rim). Edge pixels are blended toward
// white by the share of their area in the painted region.
#ifndef RASTER_ADISCMASK_H
#define RASTER_ADISCMASK_H

#include "raster/ARasterBand.h"

#include <array>
#include <cstdint>
#include <vector>

class PendingWhiteChannel;

class ADiscMask {
public:
    // Page size and the two radii in page pixels, each as x (horizontal)
    // and y (vertical) radius; which of the two is larger does not matter.
    ADiscMask(double pageWidth, double pageHeight, double radiusAx, double radiusAy, double radiusBx, double radiusBy);

    // Radii from diameters in tenths of a millimetre and the page's
    // horizontal and vertical resolution in dots per inch.
    static ADiscMask FromDiameters(double pageWidth, double pageHeight, double diameterA, double diameterB,
                                   double horizontalDpi, double verticalDpi);

    // Masks a band whose first row is page row firstRow. Bands of 3 or 4
    // components of 8 or 16 bits are masked (every component, alpha
    // included, painted to its maximum); other layouts pass unchanged. The
    // edge pixels of a band whose W channel is deferred are completed
    // before they are blended; those of a band whose W channel is pending
    // are blended as RGBW pixels and kept by the pending channel. Rows the
    // band's white information marks white are left as they are.
    void Paint(ARasterBand& band, std::uint64_t firstRow) const;
    // The same for the band's columns [firstColumn, endColumn) only; the
    // others are left as they are.
    void Paint(ARasterBand& band, std::uint64_t firstRow, std::uint64_t firstColumn, std::uint64_t endColumn) const;

    // The share of pixel (x, y) that is painted, 0 to 1.
    double PaintedShare(std::uint64_t x, std::uint64_t y) const;

    // Runs of columns [firstColumn, endColumn) of page row `row`, in a band
    // `width` pixels wide, that Paint paints wholly white (every component
    // at its maximum) whatever they held, as [first, end) pairs from left to
    // right, none touching the next: the area around the rim and the hole,
    // but for a column at each of their edges. Edge pixels are never in
    // them, also those a blend makes white.
    void PaintedSpans(std::uint64_t row, std::uint64_t width, std::uint64_t firstColumn, std::uint64_t endColumn,
                      std::vector<std::array<std::uint64_t, 2>>& spans) const;

private:
    struct Ellipse {
        double rx, ry;
    };
    // The share of pixel (x, y) inside the ellipse, computed exactly.
    double Coverage(const Ellipse& e, double x, double y) const;
    // A row's half widths of the ellipse (-1: none): the pixels of page row
    // y wholly inside it lie within +-inner of the centre, those wholly
    // outside beyond +-outer.
    void HalfWidths(const Ellipse& e, double y, double& inner, double& outer) const;
    // Blends a pixel on an edge of the ring by its painted share.
    void PaintEdgePixel(std::uint8_t* pixel, std::uint64_t components, std::uint64_t bits, bool deferredWhite,
                        PendingWhiteChannel* pending, double x, double y) const;

    double width_;
    double cx_, cy_;
    Ellipse a_, b_;
};

#endif
