/*
 * Draws a disc picture and lays a pattern over the ring between two diameters. pixelDiameter
 * scales the diameters to the picture, and paintEvent clips the pattern to the resulting ring.
 */
#include "DiscSettings/TRVDiskPrintingView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace discsettings {

TRVDiskPrintingView::TRVDiskPrintingView(QWidget* parent) : QWidget(parent) {}

// Maps the diameter range linearly onto the picture's radii, then doubles the radius. With a range
// of 20 to 120, a diameter of 70 lies halfway between both radii. The two limits must differ.
double TRVDiskPrintingView::pixelDiameter(double diameter) const
{
    const double span = kBackgroundOuterRadiusPix - kBackgroundInnerRadiusPix;
    return 2 * (kBackgroundInnerRadiusPix + span * (diameter - minDiameter_) / (maxDiameter_ - minDiameter_));
}

void TRVDiskPrintingView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const double width = this->width();
    const double height = this->height();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRectF(0, 0, width, height), background_, QRectF(background_.rect()));
    // An inverted ring, or one wholly outside the range, leaves just the background.
    if (innerDiameter_ > outerDiameter_ || innerDiameter_ > maxDiameter_ || minDiameter_ > outerDiameter_)
        return;

    painter.save();
    // The disc's centre, one point above the view's middle.
    painter.translate(width / 2, height / 2 - 1);
    const double inner = pixelDiameter(std::max(innerDiameter_, minDiameter_));
    const double outer = pixelDiameter(std::min(outerDiameter_, maxDiameter_));
    QPainterPath ring;
    // The inner circle lies inside both ellipses, so the odd-even rule leaves it out as the hole.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(QRectF(-outer / 2, -outer / 2, outer, outer));
    ring.addEllipse(QRectF(-inner / 2, -inner / 2, inner, inner));
    painter.setClipPath(ring, Qt::IntersectClip);
    painter.drawImage(QRectF(-width / 2, -height / 2, width, height), pattern_, QRectF(pattern_.rect()));
    painter.restore();
}

}  // namespace discsettings
