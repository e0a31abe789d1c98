/*
 * Lays out two child panes along one axis with a divider between them. The panes' own geometry is
 * the only record of the split: extent reads it, setExtents writes it, and the other methods
 * derive shares from it. A percentage is the last pane's share, so 1.0 means a collapsed first
 * pane. The delegate is told of a new layout after resizeSubviewsToPercentage and resizeEvent, but
 * not after setExtents or adjustSubviews, which it can therefore call from its own resize method
 * without being notified again.
 */
#include "KLDSplitView.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace kld::utility {

KLDSplitView::KLDSplitView(QWidget* parent) : QWidget(parent), first_(new QWidget(this)), last_(new QWidget(this)) {}

void KLDSplitView::setVertical(bool vertical)
{
    if (vertical_ == vertical)
        return;
    // The extents are read before vertical_ changes, because extent uses it to choose between
    // width and height.
    const int first = extent(first_), last = extent(last_);
    vertical_ = vertical;
    setExtents(first, last);
    adjustSubviews();
}

void KLDSplitView::setDelegate(KLDSplitViewDelegate* delegate)
{
    const unsigned answers = delegate ? delegate->implementedMethods() : 0;
    // The resize bit is left out of this snapshot; resizeEvent asks the delegate for it each time.
    flags_ = answers &
        (KLDSplitViewDelegate::kCanCollapseSubview | KLDSplitViewDelegate::kConstrainMaxCoordinate |
         KLDSplitViewDelegate::kConstrainMinCoordinate);
    delegate_ = delegate;
}

int KLDSplitView::extent(const QWidget* pane) const
{
    return vertical_ ? pane->width() : pane->height();
}

void KLDSplitView::setExtents(int first, int last)
{
    const int divider = static_cast<int>(dividerThickness());
    const int across = vertical_ ? height() : width();
    if (vertical_) {
        first_->setGeometry(0, 0, first, across);
        last_->setGeometry(first + divider, 0, last, across);
    } else {
        first_->setGeometry(0, 0, across, first);
        last_->setGeometry(0, first + divider, across, last);
    }
    // A pane with no extent is hidden but keeps its zero geometry, which is how later calls
    // recognize it as collapsed.
    first_->setVisible(first > 0);
    last_->setVisible(last > 0);
    update();
}

double KLDSplitView::splitterPercentage() const
{
    // Panes of 241 and 759 give 0.759. The collapsed cases return exact constants, so callers can
    // compare with ==.
    const int first = extent(first_), last = extent(last_);
    if (last == 0 && first > 0)
        return 0.0;
    if (first == 0 && last > 0)
        return 1.0;
    if (first + last == 0)
        return 0.5;
    return static_cast<double>(last) / (first + last);
}

void KLDSplitView::resizeSubviewsToPercentage(double percentage)
{
    if (percentage > 1.0 || percentage < 0.0)
        percentage = 1.0;
    QWidget* collapsing = percentage == 1.0 ? first_ : percentage == 0.0 ? last_ : nullptr;
    // Only the two end values can collapse a pane, and only with the delegate's consent; otherwise
    // they go through the limits below like any other share.
    const bool mayCollapse = collapsing && delegate_ && (flags_ & KLDSplitViewDelegate::kCanCollapseSubview) &&
        delegate_->splitViewCanCollapseSubview(this, collapsing);
    const int divider = static_cast<int>(dividerThickness());
    if (mayCollapse) {
        const int other = std::max(0, axisLength() - divider);
        if (collapsing == first_)
            setExtents(0, other);
        else
            setExtents(other, 0);
    } else {
        // A share of 0.75 over 1000 gives a first pane of 250; limits of 241 on both sides make it
        // 241 and leave 759. The maximum is applied after the minimum and so wins a conflict,
        // unless the last pane may collapse.
        const int total = extent(first_) + extent(last_);
        double first = std::round((1.0 - percentage) * total);
        if (delegate_ && (flags_ & KLDSplitViewDelegate::kConstrainMinCoordinate))
            first = std::max(first, delegate_->splitViewConstrainMinCoordinate(this, first, 0));
        if (delegate_ && (flags_ & KLDSplitViewDelegate::kConstrainMaxCoordinate)) {
            const double most = delegate_->splitViewConstrainMaxCoordinate(this, first, 0);
            const bool lastMayCollapse = (flags_ & KLDSplitViewDelegate::kCanCollapseSubview) &&
                delegate_->splitViewCanCollapseSubview(this, last_);
            if (first > most && !lastMayCollapse)
                first = most;
        }
        const int firstSize = static_cast<int>(first);
        setExtents(firstSize, std::max(0, total - firstSize));
    }
    didResizeSubviews();
}

void KLDSplitView::adjustSubviews()
{
    const int divider = static_cast<int>(dividerThickness());
    const int total = std::max(0, axisLength() - divider);
    const int first = extent(first_), last = extent(last_);
    int newFirst;
    // A collapsed pane stays collapsed, and two empty panes split the room evenly. Otherwise the
    // ratio is kept: 200 and 600 over a new total of 1000 become 250 and 750. The last pane takes
    // the remainder, so rounding loses nothing.
    if (first == 0 && last > 0)
        newFirst = 0;
    else if (last == 0 && first > 0)
        newFirst = total;
    else if (first + last == 0)
        newFirst = total / 2;
    else
        newFirst = static_cast<int>(std::round(static_cast<double>(first) * total / (first + last)));
    setExtents(newFirst, total - newFirst);
}

void KLDSplitView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A delegate with this bit takes over the whole layout, so its method must size the panes
    // itself.
    if (delegate_ && (delegate_->implementedMethods() & KLDSplitViewDelegate::kResizeSubviewsWithOldSize))
        delegate_->splitViewResizeSubviewsWithOldSize(this, event->oldSize());
    else
        adjustSubviews();
    didResizeSubviews();
}

void KLDSplitView::didResizeSubviews()
{
    if (delegate_)
        delegate_->splitViewDidResizeSubviews(this);
}

void KLDSplitView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int divider = static_cast<int>(dividerThickness());
    // This is the strip setExtents leaves free between the panes, so both must use the same
    // thickness.
    const int at = extent(first_);
    const QRect rect = vertical_ ? QRect(at, 0, divider, height()) : QRect(0, at, width(), divider);
    painter.fillRect(rect, Qt::lightGray);
}

}  // namespace kld::utility
