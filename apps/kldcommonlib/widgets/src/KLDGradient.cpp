#include "KLDWidgets/KLDGradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRectF>

namespace kld {

void KLDGradient::drawRect(QPainter& painter, const QRectF& rect) const
{
    if (rect.isEmpty())
        return;
    // Painter coordinates grow downwards: upwards starts at the bottom edge.
    QLinearGradient gradient = direction_ == kRightwards ? QLinearGradient(rect.topLeft(), rect.topRight())
                                                         : QLinearGradient(rect.bottomLeft(), rect.topLeft());
    gradient.setColorAt(0, first_);
    gradient.setColorAt(1, second_);
    painter.fillRect(rect, gradient);
}

}  // namespace kld
