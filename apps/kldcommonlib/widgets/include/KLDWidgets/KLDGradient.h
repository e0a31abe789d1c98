// A linear gradient between two colours over a rectangle (the selection of
// a list row, a bar): direction 0 runs upwards, from the first colour on the
// rectangle's bottom edge to the second on its top edge; direction 1 runs
// from the first colour on the left edge to the second on the right edge.
// Any other direction draws as 0.
#ifndef TRV_KLDWIDGETS_KLDGRADIENT_H
#define TRV_KLDWIDGETS_KLDGRADIENT_H

#include <QColor>

class QPainter;
class QRectF;

namespace kld {

class KLDGradient {
public:
    enum Direction { kUpwards = 0, kRightwards = 1 };

    KLDGradient(const QColor& first, const QColor& second, int direction = kUpwards)
        : first_(first), second_(second), direction_(direction)
    {
    }

    const QColor& firstColor() const { return first_; }
    const QColor& secondColor() const { return second_; }
    int direction() const { return direction_; }

    // Fills the rectangle (the painter's coordinates, y downwards); an empty
    // one draws nothing. The painter's state is left as it was.
    void drawRect(QPainter& painter, const QRectF& rect) const;

private:
    QColor first_;
    QColor second_;
    int direction_;
};

}  // namespace kld

#endif
